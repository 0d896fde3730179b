/*
 * Drives the hotkey settings window through its real page inside the overlay fixture's root, with
 * a tool-window client whose hub never starts, so calls to the main window only queue. The fixture
 * clears the user directory, loads the language table, replaces the tap clock with one that moves
 * one second per tap, and can write the default hotkey table through the manager. openWindow
 * builds the page with a controller that drops every window operation and waits until the list has
 * left LOADING; rows are then found by object name. The Alt+Q test reads what the window prints by
 * pointing the process's standard output at a temporary file for the duration of each case.
 */
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <vector>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTemporaryFile>
#include <QTest>

#include "app/l10n/i18n.h"
#include "app/manager/hotkey_setting_manager.h"
#include "app/manager/usr_path.h"
#include "app/multi_window/on_multi_window_event.h"
#include "app/multi_window/tool_window_client.h"
#include "app/platform/platform_manager.h"
#include "app/tool_windows/hotkey/hotkey_list_view.h"
#include "app/tool_windows/hotkey/hotkey_setting_bloc.h"
#include "app/tool_windows/hotkey/hotkey_setting_page.h"
#include "app/widgets/fonts/font_style.h"
#include "app/widgets/state_views/state_views.h"
#include "app/widgets/title_bar/tool_bar.h"
#include "app/widgets/ui_services/hotkey_service.h"
#include "foundation/base/async.h"
#include "foundation/event_wrapper/event_wrapper.h"
#include "foundation/services_wrapper/services_factory.h"
#include "foundation/widget_collections/base_button_tap.h"
#include "tests/app/utils/overlay_fixture.h"

using namespace hotkey;
using widget_collections::SuperListState;

namespace {

// What this process writes to its standard output while the capture lives.
class StdoutCapture {
 public:
  // Flushes first so output buffered earlier does not end up in the file, keeps a duplicate of the
  // real standard output to restore later, then makes descriptor 1 write into the temporary file.
  StdoutCapture() {
    std::fflush(stdout);
    file_.open();
    saved_ = ::dup(STDOUT_FILENO);
    ::dup2(file_.handle(), STDOUT_FILENO);
  }
  // Flushes what was buffered during the capture into the file, then points descriptor 1 back at
  // the saved original and closes the duplicate.
  ~StdoutCapture() {
    std::fflush(stdout);
    ::dup2(saved_, STDOUT_FILENO);
    ::close(saved_);
  }
  // Reopens the file by name and reads it whole, so the result is everything written since the
  // capture began; the flush first makes buffered stdio output part of it.
  QByteArray text() {
    std::fflush(stdout);
    QFile written(file_.fileName());
    return written.open(QIODevice::ReadOnly) ? written.readAll() : QByteArray();
  }

 private:
  QTemporaryFile file_;
  int saved_ = -1;
};

class HotkeyWindowTest : public OverlayFixture {
 protected:
  void SetUp() override {
    OverlayFixture::SetUp();
    // Each test starts without any hotkey_cfg.json left by an earlier one.
    QDir(usrPath()).removeRecursively();
    base::runToCompletion(I18N::LoadLangCfg());
    services_factory::register_<platform::PlatformManager>(
        [] { return std::make_shared<platform::PlatformManager>(OsKind::other); });
    // Each reading of the tap clock is one second after the last, so no two taps in a test ever
    // read the same time.
    widget_collections::base_button_tap::setClock([this] {
      tapClock_ = tapClock_.addSecs(1);
      return tapClock_;
    });
    // The window's link to a hub that is never started: what it sends to the main window stays queued.
    services_factory::registerInstance<multi_window::MultiWindowService>(
        std::make_shared<multi_window::ToolWindowClient>(70, QStringLiteral("no-hub"), QString()));
    // The root takes the window's design size, which the page is then sized to.
    root->resize(726, 491);
  }
  void TearDown() override {
    // The page goes before the clock is reset, so any tap handling during its teardown still has
    // the test clock.
    page.reset();
    widget_collections::base_button_tap::setClock({});
    OverlayFixture::TearDown();
  }

  static QString file() { return usrPath() + "/hotkey_cfg.json"; }
  static QByteArray fileBytes() {
    QFile f(file());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  // The manager writes its default table to the file, so the window then reads that table from
  // disk.
  static void writeDefaults() { ASSERT_TRUE(base::runToCompletion(HotkeySettingManager::instance().initConfig())); }

  void openWindow() {
    page.reset();
    // The controller drops every operation, so close and other window requests from the page have
    // no effect outside it.
    auto controller = std::make_shared<multi_window::WindowController>(70, [](const multi_window::WindowOperation&) {});
    page = std::make_unique<HotkeySettingPage>(controller, router_wrapper::RouteSettings{});
    page->setParent(root.get());
    page->resize(root->size());
    page->show();
    // The list is ready once it has started and its state is past LOADING; one more pass of events
    // then lets the rows be built.
    ASSERT_TRUE(base::processEventsUntil(
        [&] { return list()->hasStarted() && list()->controller->state != SuperListState::LOADING; }));
    QCoreApplication::processEvents();
  }
  HotkeySuperList* list() const { return page->view()->list(); }
  HotkeyRowView* row(int index) const {
    // Row widgets are named hotkeyRow followed by their index.
    return list()->findChild<HotkeyRowView*>(QStringLiteral("hotkeyRow%1").arg(index));
  }
  static void click(QWidget* widget) {
    ASSERT_NE(widget, nullptr);
    // The click lands on the widget's centre.
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
    QCoreApplication::processEvents();
    // A redraw replaces the rows; the old ones go at the next deferred delete.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  static QString cellText(HotkeyRowView* row) {
    // The key cell shows its key as a TextView; when the cell holds an edit field instead there is
    // none, and this returns an empty string.
    auto* text = row->keyCell()->findChild<widgets::TextView*>();
    return text ? text->text() : QString();
  }

  std::unique_ptr<HotkeySettingPage> page;

 private:
  QDateTime tapClock_ = QDateTime::currentDateTime();
};

}  // namespace

// The default table has twelve rows in file order: nine with keys and ticked, then three
// placeholder rows that are not ticked.
TEST_F(HotkeyWindowTest, TheDefaultTableShowsTwelveRowsInFileOrder) {
  writeDefaults();
  openWindow();
  ASSERT_EQ(list()->controller->itemList.size(), 12u);
  const QStringList keys = {"F4",      "F3",      "Shift+1", "Shift+2",      "Shift+3",      "Shift+4",
                            "Shift+5", "Shift+Q", "Shift+W", "请设置快捷键", "请设置快捷键", "请设置快捷键"};
  for (int i = 0; i < 12; ++i) {
    SCOPED_TRACE(i);
    ASSERT_NE(row(i), nullptr);
    EXPECT_EQ(cellText(row(i)), keys.at(i));
    EXPECT_EQ(list()->controller->itemList.at(i).enable, i < 9);
  }
  EXPECT_EQ(page->view()->titleBar()->title->text(), "快捷键设置");
}

// A tick changes only the list in the window: a reload keeps it, closing does not write the file,
// and a new window reads the file's tick again.
TEST_F(HotkeyWindowTest, TicksStayInTheWindowAndAreNeverWritten) {
  writeDefaults();
  const QByteArray before = fileBytes();
  openWindow();
  click(row(0)->checkBox());
  EXPECT_EQ(list()->controller->itemList.at(0).enable, false);
  // A reload of the list keeps the window's tick.
  base::runToCompletion(list()->loadData());
  EXPECT_EQ(list()->controller->itemList.at(0).enable, false);
  click(page->view()->titleBar()->closeIcon);
  page.reset();
  // A short wait gives any deferred write after closing the chance to happen before the file is
  // compared.
  QTest::qWait(20);
  EXPECT_EQ(fileBytes(), before);

  openWindow();
  EXPECT_EQ(list()->controller->itemList.at(0).enable, true);
}

// Tapping a second key cell takes the field away from the first; typing 25 characters leaves 20,
// and exactly one of the twelve rows has a field.
TEST_F(HotkeyWindowTest, OnlyTheLastTappedKeyCellIsEditableAndTakesTwentyCharacters) {
  writeDefaults();
  openWindow();
  click(row(3)->keyCell());
  ASSERT_NE(row(3)->keyField(), nullptr);
  EXPECT_EQ(row(3)->keyField()->text(), "Shift+2");
  click(row(5)->keyCell());
  EXPECT_EQ(row(3)->keyField(), nullptr);
  QLineEdit* field = row(5)->keyField();
  ASSERT_NE(field, nullptr);
  field->clear();
  QTest::keyClicks(field, QString(25, u'k'));
  EXPECT_EQ(field->text(), QString(20, u'k'));
  for (int i = 0; i < 12; ++i) EXPECT_EQ(row(i)->keyField() != nullptr, i == 5) << i;
}

TEST_F(HotkeyWindowTest, AnEmptyOrMissingTableShowsTheEmptyView) {
  // An empty file and a file with an empty list both leave the list in EMPTY_DATA, and opening the
  // window leaves the file's bytes as they were.
  for (const char* content : {"", "{\"list\":[]}"}) {
    SCOPED_TRACE(content);
    QDir().mkpath(usrPath());
    QFile f(file());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
    f.close();
    openWindow();
    EXPECT_EQ(list()->controller->state, SuperListState::EMPTY_DATA);
    EXPECT_EQ(fileBytes(), QByteArray(content));
  }
}

TEST_F(HotkeyWindowTest, ChangeLangRedrawsButTheTitlesStayChinese) {
  writeDefaults();
  openWindow();
  click(row(2)->keyCell());
  // Sent on the event bus as the client would deliver a change_lang from window 0 naming this
  // window.
  event_wrapper::sendEvent(
      multi_window::OnMultiWindowEvent(0, "change_lang", Json{{"windowId", 70}, {"lang", "en_US"}}));
  ASSERT_TRUE(base::processEventsUntil([] { return I18N::currentLang() == l10n::Lang::en_US; }));
  QTest::qWait(20);
  EXPECT_EQ(page->view()->titleBar()->title->text(), "快捷键设置");
  // The redraw after the language switch keeps the keys of the table, and row 2 keeps the field it
  // was given before the switch.
  EXPECT_EQ(cellText(row(0)), "F4");
  // The redraw keeps the selected row.
  EXPECT_NE(row(2)->keyField(), nullptr);
}

TEST_F(HotkeyWindowTest, AltQReportsItsPressAndReleaseWhileTheWindowIsActive) {
  writeDefaults();
  openWindow();
  // Alt+Q is reported only while the window is active, so the root is activated first.
  root->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(root.get()));
  struct Key {
    QEvent::Type type;
    Qt::KeyboardModifiers modifiers;
    bool autoRepeat = false;
  };
  struct Case {
    const char* what;
    std::vector<Key> keys;
    QByteArray expected;
  };
  // One press and one release of Alt+Q print these two lines.
  const QByteArray both = "onKeyDown+Alt+Q\nonKeyUp+Alt+Q\n";
  // Auto-repeated presses and releases add no lines, Q alone prints nothing, and Q with Ctrl and
  // Alt held prints nothing either.
  const Case cases[] = {
      {"pressed and released", {{QEvent::KeyPress, Qt::AltModifier}, {QEvent::KeyRelease, Qt::AltModifier}}, both},
      {"Alt let go before Q", {{QEvent::KeyPress, Qt::AltModifier}, {QEvent::KeyRelease, Qt::NoModifier}}, both},
      {"held down",
       {{QEvent::KeyPress, Qt::AltModifier},
        {QEvent::KeyRelease, Qt::AltModifier, true},
        {QEvent::KeyPress, Qt::AltModifier, true},
        {QEvent::KeyRelease, Qt::AltModifier}},
       both},
      {"Q alone, then with Ctrl too",
       {{QEvent::KeyPress, Qt::NoModifier},
        {QEvent::KeyRelease, Qt::NoModifier},
        {QEvent::KeyPress, Qt::AltModifier | Qt::ControlModifier},
        {QEvent::KeyRelease, Qt::AltModifier}},
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StdoutCapture out;
    for (const Key& key : c.keys) {
      QKeyEvent event(key.type, Qt::Key_Q, key.modifiers, QString(), key.autoRepeat);
      QApplication::sendEvent(list(), &event);
    }
    EXPECT_EQ(out.text(), c.expected);
  }

  // The key is the window's until the window goes.
  const HotkeyService::Id id = list()->testKeyId();
  EXPECT_TRUE(HotkeyService::current().isRegistered(id));
  page.reset();
  EXPECT_FALSE(HotkeyService::current().isRegistered(id));
}
