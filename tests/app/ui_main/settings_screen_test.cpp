/*
 * Drives the settings page of the main frame end to end. Each test logs in through the account
 * manager, opens the main frame with the web UI engine, and taps the second navigation entry to
 * reach the settings view. The fixture records every URL handed to the launcher in opened_, so
 * link rows are checked by the URLs they produce. Helpers read the login back from the shared
 * store to compare it with what the account manager and the network layer hold. Sign-out goes
 * through the confirmation dialog on the overlay: its left button cancels and its right button
 * confirms.
 */
#include <QTest>

#include "app/event/global_events.h"
#include "app/global/build_config.h"
#include "app/global/constants.h"
#include "app/l10n/i18n.h"
#include "app/manager/account_manager.h"
#include "app/multi_window/window_methods.h"
#include "app/net/net_x_manager.h"
#include "app/ui/settings/settings_page.h"
#include "app/ui/settings/settings_view.h"
#include "app/utils/launch_web.h"
#include "app/widgets/dialogs/common_center_dialog.h"
#include "app/widgets/fonts/font_style.h"
#include "app/widgets/ui_services/keep_alive_page.h"
#include "app/widgets/ui_services/uix.h"
#include "foundation/services_wrapper/services_factory.h"
#include "foundation/storage_wrapper/sp.h"
#include "tests/app/ui_main/main_frame_fixture.h"

namespace main_frame_test {
namespace {

// Tool-window ids the hub lists once the ps_setting row or the hotkey_setting action opens its
// window.
constexpr int kPsSettingWindowId = 30;
constexpr int kHotkeyWindowId = 70;

// Builds a login in which only the token varies between tests; uuid and code are what the settings
// header shows as "UID : u-42" and "INV7", and web_url is what must survive a sign-out.
LoginEntity loginOf(const QString& token) {
  LoginEntity login;
  login.baseInfo.web_url = QStringLiteral("https://web.example.test");
  login.baseInfo.version_jsx = 20;
  login.userInfo.token = token;
  login.userInfo.uuid = QStringLiteral("u-42");
  login.userInfo.code = QStringLiteral("INV7");
  return login;
}

using dialogs::CommonCenterDialog;

// Waits up to index_test::kWaitMs for the language switch to finish, so texts are compared only
// after the tables have changed.
void awaitLang(Lang lang) { base::runToCompletion(I18N::setLang(lang), index_test::kWaitMs); }

storage_wrapper::SP& store() { return services_factory::of<storage_wrapper::SP>(); }
AccountManager& account() { return services_factory::of<AccountManager>(); }

// Parses the stored login entity with exceptions off. A missing key yields an empty string, which
// parses to a discarded value, so is_object() returns false instead of the parse throwing.
Json storedLogin() {
  return Json::parse(store().get<QString>(AccountManager::kLoginEntityKey).value_or(QString()).toStdString(), nullptr,
                     false);
}

// Looks for an exact match against every TextView under the view, at any depth; labels are not
// filtered by visibility.
bool showsText(const QWidget* view, const QString& text) {
  for (const auto* label : view->findChildren<widgets::TextView*>()) {
    if (label->text() == text) return true;
  }
  return false;
}

class SettingsScreenTest : public MainFrameFixture {
 protected:
  void SetUp() override {
    MainFrameFixture::SetUp();
    // When the base fixture has already failed, the launcher stays unset and gtest skips the test
    // body.
    if (HasFatalFailure()) return;
    // Records each URL the app asks to open, and returns true to report the launch as successful.
    setUrlLauncher([this](const QUrl& url) {
      opened_ << url.toString();
      return true;
    });
  }
  void TearDown() override {
    // The launcher captures this fixture, so it is removed before the fixture goes away.
    setUrlLauncher(nullptr);
    MainFrameFixture::TearDown();
  }

  // Logs in, opens the main frame and switches to the settings page.
  void openSettings() {
    account().setLoginData(loginOf(QStringLiteral("tok-1")));
    // Waits for the user info to reach the store, so the main frame opens with the login already
    // persisted.
    ASSERT_TRUE(waitUntil([] { return store().get<QString>(AccountManager::kUserInfoKey).has_value(); }));
    useWebUiEngine();
    openMainFrame();
    // Entry 1 of the navigation menu is the settings page; waiting on currentIndex lets later
    // view() calls find it.
    tap(frame().mainPage()->navMenu()->entry(1));
    ASSERT_TRUE(waitUntil([this] { return frame().mainPage()->pageView()->currentIndex() == 1; }));
  }
  SettingsView& view() const {
    // Page 1 is a KeepAlivePage holding the SettingsPage. The view is looked up again on each call
    // rather than cached.
    auto* holder = qobject_cast<KeepAlivePage*>(frame().mainPage()->page(1));
    return *qobject_cast<SettingsPage*>(holder->child())->view();
  }
  CommonCenterDialog* askSignOut() {
    tap(view().signOutButton());
    CommonCenterDialog* dialog = nullptr;
    // Polls until the overlay's top dialog is a CommonCenterDialog. On timeout null is returned,
    // and callers assert on it.
    waitUntil([&] {
      dialog = qobject_cast<CommonCenterDialog*>(overlay_->topDialogView());
      return dialog != nullptr;
    });
    return dialog;
  }

  QStringList opened_;
};

TEST_F(SettingsScreenTest, ShowsTheSignedInUserAndTheRowsInOrder) {
  openSettings();
  EXPECT_EQ(view().uidText(), QStringLiteral("UID : u-42"));
  EXPECT_EQ(view().codeText(), QStringLiteral("INV7"));
  const QWidget* ps = view().row(MenuItemType::ps_setting);
  const QWidget* help = view().row(MenuItemType::help);
  const QWidget* about = view().row(MenuItemType::about_us);
  ASSERT_TRUE(ps && help && about);
  // Rows are compared by their y positions: share, then ps_setting, help and about_us, from top to
  // bottom.
  EXPECT_LT(view().shareRow()->y(), ps->y());
  EXPECT_LT(ps->y(), help->y());
  EXPECT_LT(help->y(), about->y());
  // These kinds have actions (see RowKindsWithoutARowKeepTheirActions) but no row on this screen.
  for (MenuItemType hidden : {MenuItemType::language, MenuItemType::ai_fail, MenuItemType::hotkey_setting}) {
    EXPECT_EQ(view().row(hidden), nullptr);
  }
  EXPECT_EQ(view().floatingSwitch(), nullptr) << "the floating-ball row is off in this build";
  EXPECT_TRUE(showsText(&view(), I18N::text(l10n::LangKey::ps_setting)));
}

TEST_F(SettingsScreenTest, TextsFollowALanguageChange) {
  openSettings();
  // en_US is set after the page is shown, so the wait checks that the texts are redrawn, not built
  // in that language.
  awaitLang(Lang::en_US);
  ASSERT_TRUE(waitUntil([this] { return showsText(&view(), I18N::text(l10n::LangKey::help_link)); }));
  EXPECT_TRUE(showsText(&view(), I18N::text(l10n::LangKey::about_us)));
  EXPECT_TRUE(showsText(&view(), I18N::text(l10n::LangKey::invite_qrcode_share)));
  // Switches back to zh_CN before the test ends.
  awaitLang(Lang::zh_CN);
}

TEST_F(SettingsScreenTest, CancellingTheSignOutKeepsTheLogin) {
  openSettings();
  CommonCenterDialog* dialog = askSignOut();
  ASSERT_NE(dialog, nullptr);
  // The left button cancels the sign-out.
  tap(dialog->leftButton());
  ASSERT_TRUE(waitUntil([this] { return overlay_->dialogCount() == 0; }));
  // A short extra wait gives any late work from the dialog a chance to run before the login is
  // checked.
  QTest::qWait(50);
  EXPECT_TRUE(store().get<QString>(AccountManager::kUserInfoKey).has_value());
  EXPECT_EQ(account().getToken(), QStringLiteral("tok-1"));
  // The route stays "index": cancelling leaves the main frame in place.
  EXPECT_EQ(currentRouteName(), QStringLiteral("index"));
}

// Signing out ends the login everywhere this window keeps its token, and only the token: what
// readers need of the login (its base information) stays.
TEST_F(SettingsScreenTest, SigningOutForgetsTheTokenAndGoesToTheLoginScreen) {
  openSettings();
  // Before the sign-out, the login's token is part of the network layer's common parameters.
  ASSERT_EQ(NetXManager::current().commonParams.value("token", std::string()), "tok-1");
  // The QPointer turns null once the main page is deleted, which is how its removal is detected.
  const QPointer<MainPage> main = page();
  CommonCenterDialog* dialog = askSignOut();
  ASSERT_NE(dialog, nullptr);
  tap(dialog->rightButton());
  ASSERT_TRUE(waitUntil([this] { return currentRouteName() == QLatin1String("login"); }));
  ASSERT_TRUE(waitUntil([&] { return main.isNull(); })) << "the main frame stays after the sign-out";

  EXPECT_FALSE(store().get<QString>(AccountManager::kUserInfoKey).has_value());
  const Json stored = storedLogin();
  ASSERT_TRUE(stored.is_object());
  // The "missing" default tells an absent token key apart from the emptied token the test expects.
  EXPECT_EQ(stored["userInfo"].value("token", std::string("missing")), "");
  EXPECT_EQ(stored["baseInfo"].value("web_url", std::string()), "https://web.example.test");
  EXPECT_EQ(account().getToken().value_or(QString()), QString());
  ASSERT_TRUE(account().loginEntity().has_value());
  EXPECT_TRUE(account().loginEntity()->userInfo.token.isEmpty());
  EXPECT_EQ(account().getBaseInfo().web_url, QStringLiteral("https://web.example.test"));
  EXPECT_EQ(NetXManager::current().commonParams.value("token", std::string("missing")), "");

  // A new window process reads the same store: its account manager finds no token either.
  AccountManager fresh(dir_.path());
  EXPECT_EQ(fresh.getToken().value_or(QString()), QString());
  EXPECT_EQ(fresh.getBaseInfo().web_url, QStringLiteral("https://web.example.test"));
}

// A tool window left open over a sign-out still reaches the main window, which now shows the login
// screen: the main window hears its windows for its whole life, not only while its main frame shows.
TEST_F(SettingsScreenTest, AfterSigningOutTheOpenToolWindowsStillReachTheMainWindow) {
  openSettings();
  openToolWindow(kPsSettingWindowId);
  const QPointer<MainPage> main = page();
  CommonCenterDialog* dialog = askSignOut();
  ASSERT_NE(dialog, nullptr);
  tap(dialog->rightButton());
  ASSERT_TRUE(waitUntil([this] { return currentRouteName() == QLatin1String("login"); }));
  ASSERT_TRUE(waitUntil([&] { return main.isNull(); })) << "the main frame stays after the sign-out";

  clearRecorded();
  // Earlier recordings were just cleared, so each waitFor can only match a call made after the
  // sign-out. Each method sent from window 30 must be heard with that sender id.
  for (const char* method : {multi_window::kDisableMainControl, multi_window::kSubWindowFocus}) {
    SCOPED_TRACE(method);
    callFromToolWindow(kPsSettingWindowId, QString::fromLatin1(method));
    const auto heard = recorder_->waitFor(QString::fromLatin1(method));
    ASSERT_TRUE(heard.has_value());
    EXPECT_EQ(heard->fromWindowId, kPsSettingWindowId);
  }
}

TEST_F(SettingsScreenTest, RowsOpenTheirWindowsAndPages) {
  openSettings();
  tap(view().row(MenuItemType::ps_setting));
  // The hub must list exactly window 30, and the recorder must see "fake_started".
  ASSERT_TRUE(waitUntil([this] { return hub_->subWindowIds() == QList<int>{kPsSettingWindowId}; }));
  ASSERT_TRUE(recorder_->waitFor(QStringLiteral("fake_started")).has_value());

  // A second tap only brings the open window forward.
  clearRecorded();
  tap(view().row(MenuItemType::ps_setting));
  EXPECT_TRUE(waitToolWindowReceived(QStringLiteral("sub_window_focus")).has_value());
  // No second "fake_started" within 200 ms shows that no new window was launched.
  EXPECT_FALSE(recorder_->waitFor(QStringLiteral("fake_started"), 200).has_value());

  tap(view().row(MenuItemType::help));
  ASSERT_TRUE(waitUntil([this] { return opened_.size() == 1; }));
  // opened_ held nothing before, so the help URL is entry 0.
  EXPECT_EQ(opened_.at(0), SettingsBloc::helpUrl());

  tap(view().row(MenuItemType::about_us));
  // The 5 ms gap lets the two about_us URLs carry different v= stamps. With the help URL, that
  // makes 3 entries.
  QTest::qWait(5);
  tap(view().row(MenuItemType::about_us));
  ASSERT_TRUE(waitUntil([this] { return opened_.size() == 3; }));
  const QString prefix = Constants::webHost() + QStringLiteral("/index.html?v=");
  EXPECT_TRUE(opened_.at(1).startsWith(prefix)) << opened_.at(1).toStdString();
  EXPECT_NE(opened_.at(1), opened_.at(2)) << "each tap stamps its own time";

  // The share row opens the ShareDialog.
  tap(view().shareRow());
  ASSERT_TRUE(waitUntil([this] { return dialogsShown().contains(QStringLiteral("ShareDialog")); }));
}

TEST_F(SettingsScreenTest, RowKindsWithoutARowKeepTheirActions) {
  openSettings();
  // The bloc is reached through the SettingsPage that parents the view, so actions can be
  // triggered for kinds that have no row to tap.
  SettingsBloc& bloc = *qobject_cast<SettingsPage*>(view().parentWidget())->bloc();
  bloc.tapMenuItem(MenuItemType::hotkey_setting);
  // hotkey_setting opens window 70; contains() allows other windows to be open as well.
  ASSERT_TRUE(waitUntil([this] { return hub_->subWindowIds().contains(kHotkeyWindowId); }));
  bloc.tapMenuItem(MenuItemType::language);
  ASSERT_TRUE(waitUntil([this] { return dialogsShown().contains(QStringLiteral("SwitchLangDialog")); }));
  bloc.tapMenuItem(MenuItemType::ai_fail);
  ASSERT_TRUE(waitUntil([this] { return dialogsShown().contains(QStringLiteral("AiFailDialog")); }));
}

TEST_F(SettingsScreenTest, TheFloatingBallRowFollowsItsBuildSettingAndOnlyFlipsItsSwitch) {
  // With the build flag set, the page is built on its own, outside the main frame, so it is
  // created with the floating row.
  BuildConfig::mutableForTests().showSettingsSwitchRow = true;
  // Route "index" with null arguments. Resizing and showing give the switch a real geometry for
  // the click.
  SettingsPage page({QStringLiteral("index"), nullptr});
  page.resize(330, 600);
  page.show();
  SettingsSwitch* toggle = page.view()->floatingSwitch();
  ASSERT_NE(toggle, nullptr);
  // The switch starts off, and one click turns it on.
  EXPECT_FALSE(toggle->isOn());
  QTest::mouseClick(toggle, Qt::LeftButton, {}, toggle->rect().center());
  EXPECT_TRUE(toggle->isOn());
  // Flipping it shows no dialog.
  EXPECT_EQ(overlay_->dialogCount(), 0);
}

}  // namespace
}  // namespace main_frame_test
