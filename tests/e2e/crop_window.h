#pragma once
// The canvas-extension window as a test drives it: opened from the index screen's outpaint, its guide
// finished, its frame and picture read where the editor draws them.
#include <optional>

#include <gtest/gtest.h>
#include <QRectF>
#include <QStringList>

#include "tests/e2e/designer_session.h"

namespace e2e {

// "x,y,w,h" as the editor publishes its frame ("frameRect") and its picture ("pictureRect"), in the
// editor's own coordinates (where the driver's presses on it are given).
inline std::optional<QRectF> cropRectOf(ui_driver::UiDriverClient& tool, const char* property) {
  const ui_driver::Reply reply = tool.property(QStringLiteral("cropFrameEditor"), QString::fromLatin1(property));
  const QStringList parts = reply.value.split(QLatin1Char(','));
  if (!reply.ok || parts.size() != 4) return std::nullopt;
  return QRectF(parts[0].toDouble(), parts[1].toDouble(), parts[2].toDouble(), parts[3].toDouble());
}
inline std::optional<QRectF> frameOf(ui_driver::UiDriverClient& tool) { return cropRectOf(tool, "frameRect"); }
inline std::optional<QRectF> pictureOf(ui_driver::UiDriverClient& tool) { return cropRectOf(tool, "pictureRect"); }

// The outpaint operation on the index screen, by its menu label in either language; generate then
// opens the canvas-extension window with the selection, and `tool` is connected to it.
inline void openOutpaint(DesignerSession& session, ui_driver::UiDriverClient& tool) {
  ASSERT_FALSE(session.chooseOperation({QStringLiteral("AI扩图"), QStringLiteral("Outpaint")}).isEmpty())
      << session.why().toStdString();
  ASSERT_TRUE(session.generate()) << session.why().toStdString();
  ASSERT_TRUE(session.connectToolWindow(60, tool)) << session.why().toStdString();
  ASSERT_TRUE(tool.waitFor(QStringLiteral("cropFrameEditor"), kWaitMs).ok) << tool.list().value.toStdString();
}

// The first-use guide, finished as a designer does: its button once for each of its two steps.
inline void finishGuide(DesignerSession& session, ui_driver::UiDriverClient& tool) {
  ASSERT_TRUE(tool.waitFor(QStringLiteral("cropGuideButton"), kWaitMs).ok) << tool.list().value.toStdString();
  const auto step = [&] { return tool.property(QStringLiteral("cropGuide"), QStringLiteral("step")).value; };
  EXPECT_EQ(step(), QStringLiteral("0"));
  ASSERT_TRUE(session.tap(tool, QStringLiteral("cropGuideButton"))) << session.why().toStdString();
  ASSERT_TRUE(pollUntil([&] { return step() == QStringLiteral("2"); })) << step().toStdString();
  ASSERT_TRUE(session.tap(tool, QStringLiteral("cropGuideButton"))) << session.why().toStdString();
  ASSERT_TRUE(tool.waitGone(QStringLiteral("cropGuide"), kWaitMs).ok) << tool.list().value.toStdString();
}

}  // namespace e2e
