// The canvas-extension window through the real program: the index screen's outpaint opens it, the
// designer finishes the first-use guide, moves the picture or widens the frame by its handle, generates
// on the WebUI stand-in, places the result into the document and finds it in the window's history.
#include <gtest/gtest.h>
#include <QFile>
#include <QImage>
#include <QRectF>

#include "foundation/base/json.h"
#include "tests/e2e/crop_window.h"

namespace {
using e2e::finishGuide;
using e2e::frameOf;
using e2e::kWaitMs;
using e2e::openOutpaint;
using e2e::pictureOf;

Json readJson(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return Json();
  return Json::parse(file.readAll().toStdString(), nullptr, false);
}

TEST(CropImageE2e, OutpaintWidensTheFrameGeneratesInsertsAndLists) {
  e2e::DesignerSession session;
  ASSERT_TRUE(session.start()) << session.why().toStdString();
  ui_driver::UiDriverClient tool;
  ASSERT_NO_FATAL_FAILURE(openOutpaint(session, tool));
  ASSERT_NO_FATAL_FAILURE(finishGuide(session, tool));

  // Widen the frame by its right handle.
  const std::optional<QRectF> before = frameOf(tool);
  ASSERT_TRUE(before) << tool.property("cropFrameEditor", "frameRect").value.toStdString();
  const QPointF handle(before->right(), before->center().y());
  const ui_driver::Reply dragged = tool.drag(QStringLiteral("cropFrameEditor"), handle, handle + QPointF(60, 0));
  ASSERT_TRUE(dragged.ok) << dragged.value.toStdString();
  EXPECT_EQ(dragged.value, QStringLiteral("cropFrameEditor"));
  // The frame is re-centred and may be re-zoomed at the end of the drag; its shape says it widened.
  std::optional<QRectF> after;
  EXPECT_TRUE(e2e::pollUntil([&] {
    after = frameOf(tool);
    return after && after->width() * before->height() > before->width() * after->height() * 1.05;
  })) << before->width()
      << "x" << before->height() << " -> " << (after ? after->width() : 0) << "x" << (after ? after->height() : 0);

  // Generate in the window: the result is shown and kept in the history.
  ASSERT_TRUE(tool.waitFor(QStringLiteral("generateAIButton"), kWaitMs).ok);
  ASSERT_TRUE(session.tap(tool, QStringLiteral("generateAIButton"))) << session.why().toStdString();
  ASSERT_TRUE(tool.waitFor(QStringLiteral("cropResult"), kWaitMs).ok) << tool.list().value.toStdString() << "\n"
                                                                      << session.why().toStdString();
  EXPECT_TRUE(tool.waitFor(QStringLiteral("cropHistoryTile"), kWaitMs).ok) << tool.list().value.toStdString();
  if (session.generationRequests()) {
    // The index screen only handed the selection over: the window's generate is the one request.
    e2e::pollUntil([&] { return *session.generationRequests() >= 1; });
    EXPECT_EQ(session.generationRequests(), 1) << session.why().toStdString();
  }

  const Json history = readJson(session.usrPath() + QStringLiteral("/extends_history.json"));
  ASSERT_TRUE(history.is_object() && history["list"].size() == 1) << history.dump();
  const Json params = history["list"][0]["params"];
  const QString folder = QString::fromStdString(params["output_folder"].get<std::string>());
  const Json config = readJson(folder + QStringLiteral("config.json"));
  ASSERT_TRUE(config.is_object()) << folder.toStdString();
  // The inputs the WebUI took: mask and canvas of the widened frame, as wide as the request.
  const QSize asked(config["size_ai"][0].get<int>(), config["size_ai"][1].get<int>());
  EXPECT_EQ(QImage(folder + QStringLiteral("mask.jpg")).size(), asked);
  EXPECT_EQ(QImage(folder + QStringLiteral("extend.jpg")).size(), asked);
  const double selectionAspect = config["size"][0].get<double>() / config["size"][1].get<double>();
  EXPECT_GT(double(asked.width()) / asked.height(), selectionAspect * 1.05) << "the frame was widened";
  EXPECT_FALSE(QImage(folder + QStringLiteral("ai.png")).isNull()) << "the WebUI's picture";

  // Place it into the document from the history tab.
  ASSERT_TRUE(session.tap(tool, QStringLiteral("insertBtn"))) << session.why().toStdString();
  EXPECT_TRUE(session.plugin().waitForLine("pushImage placed at")) << session.why().toStdString();
}

// Once the guide has gone, a drag on the picture reaches the editor (nothing lies over it any more)
// and moves the picture inside the frame.
TEST(CropImageE2e, AfterTheGuideADragMovesThePicture) {
  e2e::DesignerSession session;
  ASSERT_TRUE(session.start()) << session.why().toStdString();
  ui_driver::UiDriverClient tool;
  ASSERT_NO_FATAL_FAILURE(openOutpaint(session, tool));
  ASSERT_NO_FATAL_FAILURE(finishGuide(session, tool));

  const std::optional<QRectF> frame = frameOf(tool);
  const std::optional<QRectF> before = pictureOf(tool);
  ASSERT_TRUE(frame && before) << tool.property("cropFrameEditor", "pictureRect").value.toStdString();
  // Less than half the picture either way: the picture's centre stays inside the frame.
  const QPointF by(before->width() / 5, before->height() / 5);
  const ui_driver::Reply dragged =
      tool.drag(QStringLiteral("cropFrameEditor"), before->center(), before->center() + by);
  ASSERT_TRUE(dragged.ok) << dragged.value.toStdString();
  EXPECT_EQ(dragged.value, QStringLiteral("cropFrameEditor")) << "the press went to what lay on top";

  std::optional<QRectF> after;
  EXPECT_TRUE(e2e::pollUntil([&] {
    after = pictureOf(tool);
    return after && after->topLeft() != before->topLeft();
  })) << "the picture stayed at "
      << before->x() << "," << before->y();
  ASSERT_TRUE(after);
  // The picture follows the pointer from where the drag began to count (a few pixels past the press).
  for (const auto& [moved, asked] : {std::pair{after->x() - before->x(), by.x()}, {after->y() - before->y(), by.y()}}) {
    EXPECT_GT(moved, asked * 0.8);
    EXPECT_LE(moved, asked + 1);
  }
  EXPECT_EQ(after->size(), before->size()) << "moved, not scaled";
  EXPECT_EQ(frameOf(tool), frame) << "the frame stays where it was";
}

// The guide asks for a drag of the picture, then of a frame handle: each drag, through the uncovered
// part of the guide, reaches the editor and moves the guide on (0 -> 2 -> 4, gone).
TEST(CropImageE2e, TheGuidesDragsReachTheEditorAndMoveItOn) {
  e2e::DesignerSession session;
  ASSERT_TRUE(session.start()) << session.why().toStdString();
  ui_driver::UiDriverClient tool;
  ASSERT_NO_FATAL_FAILURE(openOutpaint(session, tool));
  ASSERT_TRUE(tool.waitFor(QStringLiteral("cropGuideButton"), kWaitMs).ok) << tool.list().value.toStdString();
  const auto step = [&] { return tool.property(QStringLiteral("cropGuide"), QStringLiteral("step")).value; };
  ASSERT_EQ(step(), QStringLiteral("0"));

  const std::optional<QRectF> picture = pictureOf(tool);
  ASSERT_TRUE(picture) << tool.property("cropFrameEditor", "pictureRect").value.toStdString();
  const QPointF by(picture->width() / 5, picture->height() / 5);
  const ui_driver::Reply moved =
      tool.drag(QStringLiteral("cropFrameEditor"), picture->center(), picture->center() + by);
  ASSERT_TRUE(moved.ok) << moved.value.toStdString();
  EXPECT_EQ(moved.value, QStringLiteral("cropFrameEditor")) << "the press went to what lay on top";
  ASSERT_TRUE(e2e::pollUntil([&] { return step() == QStringLiteral("2"); })) << step().toStdString();
  EXPECT_NE(pictureOf(tool), picture) << "the picture moved";

  const std::optional<QRectF> frame = frameOf(tool);
  ASSERT_TRUE(frame) << tool.property("cropFrameEditor", "frameRect").value.toStdString();
  const QPointF handle(frame->right(), frame->center().y());
  const ui_driver::Reply widened = tool.drag(QStringLiteral("cropFrameEditor"), handle, handle + QPointF(60, 0));
  ASSERT_TRUE(widened.ok) << widened.value.toStdString();
  EXPECT_EQ(widened.value, QStringLiteral("cropFrameEditor")) << "the press went to what lay on top";
  EXPECT_TRUE(tool.waitGone(QStringLiteral("cropGuide"), kWaitMs).ok) << step().toStdString();
}

// The prompt-word editor opened from the canvas-extension window hands its words back to that window.
TEST(CropImageE2e, ThePromptWordEditorFillsTheWindowsPrompt) {
  e2e::DesignerSession session;
  ASSERT_TRUE(session.start()) << session.why().toStdString();
  ui_driver::UiDriverClient window;
  ASSERT_NO_FATAL_FAILURE(openOutpaint(session, window));
  ASSERT_NO_FATAL_FAILURE(finishGuide(session, window));

  ASSERT_TRUE(window.type(QStringLiteral("cropPromptInput"), QStringLiteral("cat")).ok);
  e2e::LumetraProcess& lumetra = session.lumetra();
  ASSERT_TRUE(session.tap(window, QStringLiteral("cropPromptEditor"))) << session.why().toStdString();
  ASSERT_TRUE(lumetra.waitForLine("received \"disable_main_control\" from window 50")) << session.why().toStdString();
  ui_driver::UiDriverClient editor;
  ASSERT_TRUE(session.connectToolWindow(50, editor)) << session.why().toStdString();
  ASSERT_TRUE(editor.waitFor(QStringLiteral("promptEditInput"), kWaitMs).ok) << session.why().toStdString();
  EXPECT_EQ(editor.property(QStringLiteral("promptEditInput"), QStringLiteral("plainText")).value,
            QStringLiteral("cat"));
  ASSERT_TRUE(editor.waitFor(QStringLiteral("promptWordItem"), kWaitMs).ok) << editor.list().value.toStdString();
  ASSERT_TRUE(session.tap(editor, QStringLiteral("promptWordItem"))) << session.why().toStdString();
  ASSERT_TRUE(editor.waitFor(QStringLiteral("promptChip#1"), kWaitMs).ok) << editor.list().value.toStdString();
  ASSERT_TRUE(session.tap(editor, QStringLiteral("promptUse"))) << session.why().toStdString();

  // The answer goes back to window 60: its prompt holds the chosen word.
  const auto prompt = [&] {
    return window.property(QStringLiteral("cropPromptInput"), QStringLiteral("plainText")).value;
  };
  EXPECT_TRUE(e2e::pollUntil([&] { return prompt() == QStringLiteral("cat,smile"); }))
      << prompt().toStdString() << session.why().toStdString();
}

}  // namespace
