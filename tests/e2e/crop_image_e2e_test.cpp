// The canvas-extension window through the real program: the index screen's outpaint opens it, the
// designer widens the frame by its handle, generates on the WebUI stand-in, places the result into the
// document and finds it in the window's history.
#include <gtest/gtest.h>
#include <QDeadlineTimer>
#include <QFile>
#include <QImage>
#include <QRectF>
#include <QTest>

#include "foundation/base/json.h"
#include "tests/e2e/designer_session.h"

namespace {
using e2e::kWaitMs;

Json readJson(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return Json();
  return Json::parse(file.readAll().toStdString(), nullptr, false);
}

// "x,y,w,h" as the editor publishes its frame.
std::optional<QRectF> frameOf(ui_driver::UiDriverClient& tool) {
  const ui_driver::Reply reply = tool.property(QStringLiteral("cropFrameEditor"), QStringLiteral("frameRect"));
  const QStringList parts = reply.value.split(QLatin1Char(','));
  if (!reply.ok || parts.size() != 4) return std::nullopt;
  return QRectF(parts[0].toDouble(), parts[1].toDouble(), parts[2].toDouble(), parts[3].toDouble());
}

// Taps `name` until `done` holds, polling it for a while after each tap.
bool tapUntil(ui_driver::UiDriverClient& tool, const QString& name, const std::function<bool()>& done) {
  for (int tap = 0; tap < 10; ++tap) {
    tool.click(name);
    QDeadlineTimer deadline(1000);
    while (!deadline.hasExpired()) {
      if (done()) return true;
      QTest::qWait(50);
    }
  }
  return false;
}

// The outpaint operation on the index screen, by its menu label in either language.
void chooseOutpaint(e2e::DesignerSession& session) {
  ui_driver::UiDriverClient& ui = session.ui();
  ASSERT_TRUE(ui.click(QStringLiteral("operationDropdown")).ok);
  ASSERT_TRUE(ui.waitFor(QStringLiteral("dropdownItem"), kWaitMs).ok);
  QString label;
  for (int row = 0; label.isEmpty(); ++row) {
    const QString name = QStringLiteral("dropdownItem#%1").arg(row);
    const ui_driver::Reply text = ui.read(name);
    ASSERT_TRUE(text.ok) << "no outpaint row";
    if (text.value != QStringLiteral("AI扩图") && text.value != QStringLiteral("Outpaint")) continue;
    label = text.value;
    ASSERT_TRUE(ui.click(name).ok);
  }
  ASSERT_TRUE(session.lumetra().waitForLine(QStringLiteral("AI操作选中： %1\n").arg(label).toUtf8()))
      << session.why().toStdString();
}

TEST(CropImageE2e, OutpaintWidensTheFrameGeneratesInsertsAndLists) {
  e2e::DesignerSession session;
  ASSERT_TRUE(session.start()) << session.why().toStdString();
  ASSERT_NO_FATAL_FAILURE(chooseOutpaint(session));

  // Generate on the index screen takes the selection and opens the window with it.
  ASSERT_TRUE(session.generate()) << session.why().toStdString();
  ui_driver::UiDriverClient tool;
  ASSERT_TRUE(session.connectToolWindow(60, tool)) << session.why().toStdString();
  ASSERT_TRUE(tool.waitFor(QStringLiteral("cropFrameEditor"), kWaitMs).ok) << tool.list().value.toStdString();

  // The first-use guide: both steps skipped by its button.
  ASSERT_TRUE(tool.waitFor(QStringLiteral("cropGuideButton"), kWaitMs).ok) << tool.list().value.toStdString();
  EXPECT_EQ(tool.property(QStringLiteral("cropGuide"), QStringLiteral("step")).value, QStringLiteral("0"));
  // A tap within the window's tap guard of the one before counts once: tap until the guide moves on.
  ASSERT_TRUE(tapUntil(tool, QStringLiteral("cropGuideButton"), [&] {
    return tool.property(QStringLiteral("cropGuide"), QStringLiteral("step")).value == QStringLiteral("2");
  }));
  ASSERT_TRUE(tapUntil(tool, QStringLiteral("cropGuideButton"),
                       [&] { return tool.waitGone(QStringLiteral("cropGuide"), 200).ok; }));

  // Widen the frame by its right handle.
  const std::optional<QRectF> before = frameOf(tool);
  ASSERT_TRUE(before) << tool.property("cropFrameEditor", "frameRect").value.toStdString();
  const QPointF handle(before->right(), before->center().y());
  ASSERT_TRUE(tool.drag(QStringLiteral("cropFrameEditor"), handle, handle + QPointF(60, 0)).ok);
  std::optional<QRectF> after;
  for (int i = 0; i < 100; ++i) {
    after = frameOf(tool);
    if (after && after->width() * before->height() > before->width() * after->height() * 1.05) break;
    QTest::qWait(50);
  }
  ASSERT_TRUE(after);
  // The frame is re-centred and may be re-zoomed at the end of the drag; its shape says it widened.
  EXPECT_GT(after->width() / after->height(), before->width() / before->height() * 1.05)
      << before->width() << "x" << before->height() << " -> " << after->width() << "x" << after->height();

  // Generate in the window: the result is shown and kept in the history.
  ASSERT_TRUE(tool.waitFor(QStringLiteral("generateAIButton"), kWaitMs).ok);
  ASSERT_TRUE(tapUntil(tool, QStringLiteral("generateAIButton"), [&] {
    return tool.waitFor(QStringLiteral("aiLoadingUI"), 100).ok || tool.waitFor(QStringLiteral("cropResult"), 100).ok;
  })) << tool.list().value.toStdString();
  ASSERT_TRUE(tool.waitFor(QStringLiteral("cropResult"), kWaitMs).ok) << tool.list().value.toStdString() << "\n"
                                                                      << session.why().toStdString();
  EXPECT_TRUE(tool.waitFor(QStringLiteral("cropHistoryTile"), kWaitMs).ok) << tool.list().value.toStdString();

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
  ASSERT_TRUE(tool.click(QStringLiteral("insertBtn")).ok);
  EXPECT_TRUE(session.plugin().waitForLine("pushImage placed at")) << session.why().toStdString();
}

// The prompt-word editor opened from the canvas-extension window hands its words back to that window.
TEST(CropImageE2e, ThePromptWordEditorFillsTheWindowsPrompt) {
  e2e::DesignerSession session;
  ASSERT_TRUE(session.start()) << session.why().toStdString();
  ASSERT_NO_FATAL_FAILURE(chooseOutpaint(session));
  ASSERT_TRUE(session.generate()) << session.why().toStdString();
  ui_driver::UiDriverClient window;
  ASSERT_TRUE(session.connectToolWindow(60, window)) << session.why().toStdString();
  ASSERT_TRUE(window.waitFor(QStringLiteral("cropGuideButton"), kWaitMs).ok) << window.list().value.toStdString();
  ASSERT_TRUE(tapUntil(window, QStringLiteral("cropGuideButton"), [&] {
    return window.property(QStringLiteral("cropGuide"), QStringLiteral("step")).value == QStringLiteral("2");
  }));
  ASSERT_TRUE(tapUntil(window, QStringLiteral("cropGuideButton"),
                       [&] { return window.waitGone(QStringLiteral("cropGuide"), 200).ok; }));

  ASSERT_TRUE(window.type(QStringLiteral("cropPromptInput"), QStringLiteral("cat")).ok);
  e2e::LumetraProcess& lumetra = session.lumetra();
  ASSERT_TRUE(tapUntil(window, QStringLiteral("cropPromptEditor"), [&] {
    return lumetra.waitForLine("received \"disable_main_control\" from window 50", 100);
  })) << session.why().toStdString();
  ui_driver::UiDriverClient editor;
  ASSERT_TRUE(session.connectToolWindow(50, editor)) << session.why().toStdString();
  ASSERT_TRUE(editor.waitFor(QStringLiteral("promptEditInput"), kWaitMs).ok) << session.why().toStdString();
  EXPECT_EQ(editor.property(QStringLiteral("promptEditInput"), QStringLiteral("plainText")).value,
            QStringLiteral("cat"));
  ASSERT_TRUE(editor.waitFor(QStringLiteral("promptWordItem"), kWaitMs).ok) << editor.list().value.toStdString();
  ASSERT_TRUE(editor.click(QStringLiteral("promptWordItem")).ok);
  ASSERT_TRUE(editor.waitFor(QStringLiteral("promptChip#1"), kWaitMs).ok) << editor.list().value.toStdString();
  ASSERT_TRUE(editor.click(QStringLiteral("promptUse")).ok);

  // The answer goes back to window 60: its prompt holds the chosen word.
  bool filled = false;
  for (int i = 0; i < 200 && !filled; ++i) {
    filled = window.property(QStringLiteral("cropPromptInput"), QStringLiteral("plainText")).value ==
             QStringLiteral("cat,smile");
    if (!filled) QTest::qWait(100);
  }
  EXPECT_TRUE(filled)
      << window.property(QStringLiteral("cropPromptInput"), QStringLiteral("plainText")).value.toStdString()
      << session.why().toStdString();
}

}  // namespace
