// Dialogs and pickers of the real program, and the main window's mask, as a designer meets them. Lumetra
// stands at the screen's left edge beside Photoshop (where a window the program never moved opens), so
// every dialog it opens there must still lie on the screen, at the screen sizes designers work at.
#include <optional>

#include <gtest/gtest.h>
#include <QRect>

#include "tests/e2e/placement.h"

namespace {
using e2e::kWaitMs;

// The frame the offscreen platform puts round a decorated window, on each side.
constexpr int kFrame = 2;

// The frame of the shown widget `name`, read through the driver: its frame's corner and its inner size.
std::optional<QRect> frameOf(ui_driver::UiDriverClient& client, const QString& name) {
  int values[4] = {};
  const char* properties[] = {"x", "y", "width", "height"};
  for (int i = 0; i < 4; ++i) {
    const ui_driver::Reply reply = client.property(name, QString::fromLatin1(properties[i]));
    bool ok = false;
    values[i] = reply.value.toInt(&ok);
    if (!reply.ok || !ok) return std::nullopt;
  }
  return QRect(values[0], values[1], values[2] + 2 * kFrame, values[3] + 2 * kFrame);
}

struct Screen {
  const char* name;
  QSize size;
};
const Screen kScreens[] = {{"1600x1000", QSize(1600, 1000)}, {"2560x1440", QSize(2560, 1440)}};

// The save dialog of a result tile and the Photoshop program picker, at both screens, with the main
// window at the screen's left edge: each opens with its whole frame on the screen.
TEST(DialogsE2e, TheSaveDialogAndTheProgramPickerLieInsideTheScreenWithTheMainWindowAtItsLeftEdge) {
  for (const Screen& screen : kScreens) {
    SCOPED_TRACE(screen.name);
    const QRect area(QPoint(0, 0), screen.size);
    e2e::DesignerSession session({.webUiEngine = true, .webUiArguments = {}, .screen = screen.size});
    ASSERT_TRUE(session.start()) << session.why().toStdString();
    ui_driver::UiDriverClient& ui = session.ui();

    // A result to save: the tile shows its actions while the pointer is over it.
    ASSERT_TRUE(session.generate()) << session.why().toStdString();
    ASSERT_TRUE(ui.waitFor(QStringLiteral("resultTile_*"), kWaitMs).ok) << session.why().toStdString();
    // The generation over: nothing moves the tile from under the pointer any more.
    ASSERT_TRUE(session.plugin().waitForLine("pushImage placed at")) << session.why().toStdString();
    ASSERT_TRUE(e2e::pollUntil([&] { return session.generateOffered(); })) << session.why().toStdString();
    ASSERT_TRUE(ui.click(QStringLiteral("resultTile_*"), QPointF(4, 60)).ok);
    ASSERT_TRUE(ui.waitFor(QStringLiteral("tileSave"), kWaitMs).ok) << ui.list().value.toStdString();
    ASSERT_TRUE(session.tap(QStringLiteral("tileSave"))) << session.why().toStdString();
    ASSERT_TRUE(ui.waitFor(QStringLiteral("QFileDialog"), kWaitMs).ok) << session.why().toStdString();
    const std::optional<QRect> save = frameOf(ui, QStringLiteral("QFileDialog"));
    ASSERT_TRUE(save.has_value());
    std::printf("%s save dialog %s\n", screen.name, qPrintable(e2e::rectText(*save)));
    EXPECT_TRUE(area.contains(*save)) << e2e::rectText(*save).toStdString();
    // Over the window at the left edge: as far left as the screen lets it go.
    EXPECT_EQ(save->x(), 0) << e2e::rectText(*save).toStdString();
    ASSERT_TRUE(ui.key(QStringLiteral("QFileDialog"), QStringLiteral("Escape")).ok);
    ASSERT_TRUE(ui.waitGone(QStringLiteral("QFileDialog"), kWaitMs).ok);

    // The Photoshop settings window's form picks the program with the file picker.
    ASSERT_TRUE(session.tap(QStringLiteral("navMenuItem1"))) << session.why().toStdString();
    ASSERT_TRUE(ui.waitFor(QStringLiteral("settingsRowPsSettings"), kWaitMs).ok);
    ASSERT_TRUE(session.tap(QStringLiteral("settingsRowPsSettings"))) << session.why().toStdString();
    ui_driver::UiDriverClient tool;
    ASSERT_TRUE(session.connectToolWindow(30, tool)) << session.why().toStdString();
    ASSERT_TRUE(tool.waitFor(QStringLiteral("addButton"), kWaitMs).ok) << session.why().toStdString();
    ASSERT_TRUE(session.tap(tool, QStringLiteral("addButton"))) << session.why().toStdString();
    ASSERT_TRUE(tool.waitFor(QStringLiteral("fileIcon"), kWaitMs).ok) << tool.list().value.toStdString();
    ASSERT_TRUE(session.tap(tool, QStringLiteral("fileIcon"))) << session.why().toStdString();
    ASSERT_TRUE(tool.waitFor(QStringLiteral("QFileDialog"), kWaitMs).ok) << session.why().toStdString();
    const std::optional<QRect> pick = frameOf(tool, QStringLiteral("QFileDialog"));
    ASSERT_TRUE(pick.has_value());
    std::printf("%s program picker %s\n", screen.name, qPrintable(e2e::rectText(*pick)));
    EXPECT_TRUE(area.contains(*pick)) << e2e::rectText(*pick).toStdString();
    ASSERT_TRUE(tool.key(QStringLiteral("QFileDialog"), QStringLiteral("Escape")).ok);
    ASSERT_TRUE(tool.waitGone(QStringLiteral("QFileDialog"), kWaitMs).ok);
  }
}

// Closing a tool window tells the main window nothing, so its mask may still lie over the frame when the
// designer comes back. The first click there finds no tool window open: it reaches the control beneath.
TEST(DialogsE2e, TheFirstClickOnTheMainWindowAfterAToolWindowClosedIsNotLost) {
  e2e::DesignerSession session;
  ASSERT_TRUE(session.start()) << session.why().toStdString();
  ui_driver::UiDriverClient& ui = session.ui();
  e2e::LumetraProcess& lumetra = session.lumetra();

  ASSERT_TRUE(session.tap(QStringLiteral("navMenuItem1"))) << session.why().toStdString();
  ASSERT_TRUE(ui.waitFor(QStringLiteral("settingsRowPsSettings"), kWaitMs).ok);
  ASSERT_TRUE(session.tap(QStringLiteral("settingsRowPsSettings"))) << session.why().toStdString();
  ASSERT_TRUE(lumetra.waitForLine("received \"disable_main_control\" from window 30")) << session.why().toStdString();
  ASSERT_TRUE(ui.waitFor(QStringLiteral("mainMask"), kWaitMs).ok) << ui.list().value.toStdString();

  ui_driver::UiDriverClient tool;
  ASSERT_TRUE(session.connectToolWindow(30, tool)) << session.why().toStdString();
  ASSERT_TRUE(tool.waitFor(QStringLiteral("closeIcon"), kWaitMs).ok) << session.why().toStdString();
  ASSERT_TRUE(session.tap(tool, QStringLiteral("closeIcon"))) << session.why().toStdString();
  // The main window's hub has seen the window go (the mask itself stays until something asks).
  ASSERT_TRUE(e2e::pollUntil([&] {
    const ui_driver::Reply holds = ui.property(QStringLiteral("mainMask"), QStringLiteral("holdsClicks"));
    return !holds.ok || holds.value == QLatin1String("false");
  })) << session.why().toStdString();

  // The index page's menu entry, beneath the mask if it is still there: one click switches the page.
  ASSERT_TRUE(ui.click(QStringLiteral("navMenuItem0")).ok);
  EXPECT_TRUE(ui.waitFor(QStringLiteral("indexView"), 5000).ok) << "the click was lost\n"
                                                                << ui.list().value.toStdString();
  EXPECT_TRUE(ui.waitGone(QStringLiteral("mainMask"), kWaitMs).ok);
  EXPECT_FALSE(lumetra.out().contains("received \"sub_window_focus\"")) << "nothing was sent back to a tool window";
}

}  // namespace
