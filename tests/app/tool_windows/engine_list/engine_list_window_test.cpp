// The engine list window over the real plumbing: switching engines, the connection indicators,
// the refresh news to the main window and the window messages addressed to it.
#include <QLineEdit>
#include <QLockFile>
#include <QTest>

#include "app/ai_engine/ai_engine_manager.h"
#include "app/event/global_events.h"
#include "app/l10n/i18n.h"
#include "app/multi_window/on_multi_window_event.h"
#include "app/tool_windows/engine_list/engine_cards.h"
#include "app/widgets/ai_conn/ai_conn_settings_page.h"
#include "app/widgets/conn_state/ai_conn_state_view.h"
#include "app/widgets/fonts/font_style.h"
#include "app/widgets/title_bar/tool_bar.h"
#include "app/widgets/ui_services/loading_manager.h"
#include "app/widgets/ui_services/uix.h"
#include "foundation/event_wrapper/event_wrapper.h"
#include "tests/app/tool_windows/engine_list/engine_window_fixture.h"

namespace engine_list_test {
namespace {

using engine_list::AiEngineListBloc;
using engine_list::EngineCard;

const QString kRefresh = QStringLiteral("refresh_engine_connect");

class EngineListWindowTest : public EngineWindowTest {
 protected:
  // The state the current engine's card shows; nothing when no card shows one.
  std::optional<AIConnState> shownState(const QString& id) const {
    auto* shown = qobject_cast<EngineCard*>(card(id));
    if (!shown || !shown->indicator()->stateView()) return std::nullopt;
    return shown->indicator()->stateView()->connState();
  }
  bool loadingShown() const { return LoadingManager::instance().showing; }
};

// Opens a four-entry list with a as the current engine. It checks the first main-window call, the
// card order and that exactly one quiet connection test runs, with no toast and no usage event.
TEST_F(EngineListWindowTest, OpeningShowsEveryEngineAndTestsOnlyTheCurrentOneQuietly) {
  writeEngines(QStringLiteral("a* s b:down x:other"));
  openWindow();
  ASSERT_TRUE(waitMain(QStringLiteral("disable_main_control")));
  // The first call the hub records is disable_main_control, and it comes from window 10.
  EXPECT_EQ(mainCalls_.front().method, QStringLiteral("disable_main_control"));
  EXPECT_EQ(mainCalls_.front().from, 10);

  // The unknown engine word takes an empty cell: three cards for four entries, in stored order.
  QStringList ids;
  // cards() returns only visible engineListItem widgets, so the hidden cell for x:other is not
  // listed. The middle id is the server engine's trial id.
  for (QWidget* shown : cards()) ids << shown->property("engineId").toString();
  EXPECT_EQ(ids, (QStringList{"a", "-9", "b"}));
  // The grid controller still holds all four stored entries, even though only three cards are
  // visible.
  ASSERT_EQ(view()->grid()->controller->itemList.size(), 4u);

  // The indicator reaching connected shows that a's quiet test ran against the fake WebUI.
  ASSERT_TRUE(until([&] { return shownState("a") == AIConnState::connected; }));
  EXPECT_EQ(shownState("s"), std::nullopt) << "only the current card shows an indicator";
  EXPECT_EQ(shownState("b"), std::nullopt);
  // The pause lets any later, unwanted tests arrive before the count, so a count of 1 rules out
  // repeats.
  settle(100);
  EXPECT_EQ(connectionTests(), 1) << "one test, by the current card";
  EXPECT_EQ(toast(), QString());
  EXPECT_TRUE(usage().isEmpty());
}

TEST_F(EngineListWindowTest, ASwitchStoresTheEngineAndEndsWithItsTestToastAndAdvancedChanged) {
  // Each case gives the card tapped, the stored shape after the switch, the state its indicator
  // must reach, the toast key and the single usage line expected.
  struct Case {
    const char* tapped;
    const char* shapeAfter;
    AIConnState shown;
    const char* toastKey;
    QString usage;
  };
  writeEngines(QStringLiteral("s* a b:down"));
  openWindow();
  // One window, two switches: to a WebUI that answers, then to one that is down.
  for (const Case& c : {
           Case{"a", "s a* b", AIConnState::connected, "tip_conn_suc",
                QStringLiteral("switch_connection succeed-host-") + webui_.baseUrl()},
           Case{"b", "s a b*", AIConnState::disconnected, "tip_conn_error",
                QStringLiteral("switch_connection fail-host-") + downHost()},
       }) {
    SCOPED_TRACE(c.tapped);
    // Drains window 20's pending frames and then clears them. Calls left over from opening or from
    // the previous case then cannot count toward this switch's single advanced_changed.
    provider_->aliLogs.clear();
    advancedCalls_.clear();
    advancedCalls();
    advancedCalls_.clear();
    // Snapshotted because each switch must add at least one refresh call to the main window.
    const int refreshesBefore = mainCount(kRefresh);
    const QString tapped = QString::fromLatin1(c.tapped);

    tap(card(tapped));
    ASSERT_TRUE(until([&] { return loadingShown(); })) << "the overlay shows while the new engine is tested";
    ASSERT_TRUE(waitUsage(1));
    EXPECT_EQ(enginesShape(), QString::fromLatin1(c.shapeAfter));
    EXPECT_EQ(usage(), QStringList{c.usage});
    EXPECT_EQ(toast(), I18N::textSpecial(QString::fromLatin1(c.toastKey)));
    // advancedCalls() keeps polling the raw peer. Exactly one call must arrive from window 10,
    // naming advanced_changed with windowId 20.
    ASSERT_TRUE(until([&] { return advancedCalls().size() == 1; }));
    EXPECT_EQ(
        advancedCalls_.front(),
        (Json{{"type", "call"}, {"from", 10}, {"method", "advanced_changed"}, {"arguments", {{"windowId", 20}}}}));
    EXPECT_FALSE(loadingShown());
    EXPECT_GT(mainCount(kRefresh), refreshesBefore);
    ASSERT_TRUE(until([&] { return shownState(tapped) == c.shown; }));
    // The tapped card's entry is marked current, and only that card keeps a state view; every
    // other card must have none.
    EXPECT_TRUE(static_cast<EngineCard*>(card(tapped))->entry().curUse);
    for (QWidget* other : cards()) {
      if (other != card(tapped)) EXPECT_FALSE(static_cast<EngineCard*>(other)->indicator()->stateView());
    }
    // Settling before recounting catches a second usage event. toastGone clears the toast so the
    // next case's toast check starts empty.
    settle(100);
    EXPECT_EQ(usage().size(), 1) << "one switch, one usage event";
    toastGone();
  }
}

// For the server engine the usage line names the host as trial rather than a URL, and the star
// moves to s in the stored file.
TEST_F(EngineListWindowTest, SwitchingToTheServerEngineNamesTheTrialHost) {
  writeEngines(QStringLiteral("a* s"));
  openWindow();
  tap(card("s"));
  ASSERT_TRUE(waitUsage(1));
  EXPECT_EQ(usage(), QStringList{"switch_connection succeed-host-trial"});
  EXPECT_EQ(toast(), I18N::text(l10n::LangKey::tip_conn_suc));
  EXPECT_EQ(enginesShape(), QStringLiteral("a s*"));
}

// Runs three no-op attempts on one window: tapping the current card, switching while generating,
// and switching while another holder keeps the list's lock file.
TEST_F(EngineListWindowTest, TappingTheCurrentEngineOrSwitchingWhileGeneratingOrWithTheListHeldChangesNothing) {
  writeEngines(QStringLiteral("s* a"));
  openWindow();
  const int refreshes = mainCount(kRefresh);
  // The serialized file is kept so later checks can prove byte for byte that nothing was written.
  const QByteArray before = QByteArray::fromStdString(readEngines().dump());

  tap(card("s"));
  settle(300);
  EXPECT_FALSE(loadingShown());
  EXPECT_EQ(toast(), QString());
  EXPECT_EQ(mainCount(kRefresh), refreshes);

  // With generating set, the bloc answers the tap with kGeneratingToast and stops. It shows no
  // overlay, makes no write, logs no usage and sends no advanced call.
  provider_->generating = true;
  tap(card("a"));
  ASSERT_TRUE(until([&] { return !toast().isEmpty(); }));
  EXPECT_EQ(toast(), AiEngineListBloc::kGeneratingToast);
  settle(100);
  EXPECT_FALSE(loadingShown());
  EXPECT_EQ(QByteArray::fromStdString(readEngines().dump()), before);
  EXPECT_TRUE(usage().isEmpty());
  EXPECT_TRUE(advancedCalls().empty());
  toastGone();

  // Another window holds the list too long: the switch is not stored, and the designer is told.
  provider_->generating = false;
  // A 50 ms lock timeout makes the held lock fail the write quickly, instead of stalling the test.
  ai_engine::AIEngineManager::instance().setLockTimeoutMs(50);
  QLockFile otherWindow(usrFile(QStringLiteral("ai_cfg.json.lock")));
  // The lock must be taken here; otherwise the switch would succeed and the check would mean
  // nothing.
  ASSERT_TRUE(otherWindow.tryLock(0));
  tap(card("a"));
  ASSERT_TRUE(until([&] { return toast() == I18N::text(l10n::LangKey::modify_fail); }));
  settle(100);
  EXPECT_FALSE(loadingShown());
  EXPECT_EQ(QByteArray::fromStdString(readEngines().dump()), before);
  EXPECT_EQ(mainCount(kRefresh), refreshes);
}

// openWindow(150) builds the fixture's own bloc with a 150 ms switch timeout. The model-list
// request is delayed 900 ms, so the overlay disappears at about 150 ms, while usage, toast and
// advanced call follow only when the test finishes.
TEST_F(EngineListWindowTest, ASlowTestLosesTheOverlayAtTheTimeoutAndStillEndsTheSwitch) {
  // openWindow compares against this default to choose between the real page and a hand-built
  // bloc, so the value is pinned here.
  EXPECT_EQ(AiEngineListBloc::kSwitchTimeoutMs, 5000);
  writeEngines(QStringLiteral("s* a"));
  openWindow(150);
  webui_.setFault(QStringLiteral("/sdapi/v1/sd-models"), fake_sd_webui::Fault::Delay, 900);
  tap(card("a"));
  ASSERT_TRUE(until([&] { return loadingShown(); }));
  ASSERT_TRUE(until([&] { return !loadingShown(); }));
  EXPECT_TRUE(usage().isEmpty()) << "the overlay went before the test ended";
  EXPECT_TRUE(advancedCalls().empty());
  ASSERT_TRUE(waitUsage(1));
  EXPECT_EQ(toast(), I18N::text(l10n::LangKey::tip_conn_suc));
  ASSERT_TRUE(until([&] { return advancedCalls().size() == 1; }));
  EXPECT_FALSE(loadingShown());
}

TEST_F(EngineListWindowTest, ASwitchMadeDuringAnEarlierSwitchsTestKeepsItsOverlayUntilItsOwnTestEnds) {
  writeEngines(QStringLiteral("s* a b"));
  // b's host is another spelling of the stand-in's, so the usage events tell the two switches apart.
  Json engines = readEngines();
  // Index 2 is b in "s* a b". Its host gets a trailing slash, so b's usage line differs from a's.
  engines["list"][2]["stableDiffusionCfg"]["host"] = webui_.baseUrl().toStdString() + "/";
  writeEnginesJson(engines);
  const QString models = QStringLiteral("/sdapi/v1/sd-models");
  // Counts model-list requests, so the test can tell when a's request is in flight.
  const auto modelRequests = [&] {
    int n = 0;
    for (const fake_sd_webui::Recorded& r : webui_.requests()) n += r.path == models;
    return n;
  };
  // a's overlay gives up long before a's test ends; b's outlasts both tests, so only a completion can end it.
  // Both tests answer well inside the engine's own 2 s limit for the model list.
  openWindow(200);
  const int before = modelRequests();
  // a's request is delayed 1200 ms, far past the 200 ms overlay timeout set by openWindow(200).
  webui_.setFault(models, fake_sd_webui::Fault::Delay, 1200, 1);
  tap(card("a"));
  ASSERT_TRUE(until([&] { return loadingShown(); }));
  // Waits until a's request has been sent before the delay is rearmed, so the second delay lands
  // on b's request.
  ASSERT_TRUE(until([&] { return modelRequests() == before + 1; }));
  // b's test answers after a's.
  webui_.setFault(models, fake_sd_webui::Fault::Delay, 1500, 1);
  // The first overlay times out while a's test runs; the designer switches again.
  ASSERT_TRUE(until([&] { return !loadingShown(); }));
  ASSERT_TRUE(usage().isEmpty());
  // b's overlay timeout is raised to twice kWaitMs, so only b's own completion can remove that
  // overlay within the test's waits.
  bloc()->setSwitchTimeoutMs(kWaitMs * 2);
  tap(card("b"));
  ASSERT_TRUE(until([&] { return loadingShown(); }));

  ASSERT_TRUE(waitUsage(1));
  // The first usage line is a's, with no trailing slash, even though a's overlay has already gone.
  EXPECT_EQ(usage(), QStringList{"switch_connection succeed-host-" + webui_.baseUrl()});
  settle(100);
  // a's completion has arrived, but b's overlay must still be up.
  EXPECT_TRUE(loadingShown()) << "the second switch's overlay stays while its own test runs";
  ASSERT_TRUE(waitUsage(2));
  EXPECT_EQ(usage().back(), "switch_connection succeed-host-" + webui_.baseUrl() + "/");
  EXPECT_TRUE(until([&] { return !loadingShown(); })) << "its own test's end takes it away";
  EXPECT_TRUE(until([&] { return advancedCalls().size() == 2; })) << "each switch tells window 20";
  EXPECT_EQ(enginesShape(), QStringLiteral("s a b*"));
}

// Sends a hand-built completion for a switch to a while s is current. The main window still gets a
// refresh, but no toast, usage or advanced call follows.
TEST_F(EngineListWindowTest, ASwitchsNewsIsAnsweredOnlyByTheCardOfTheEngineItSwitchedTo) {
  // The news of a switch to a, arriving when s is current again: no card answers it for the user.
  writeEngines(QStringLiteral("s* a"));
  openWindow();
  ASSERT_TRUE(until([&] { return shownState("s") == AIConnState::connected; }));
  const int refreshes = mainCount(kRefresh);
  // fromUser is set, and the completion names engine a, so only the missing match with the current
  // card keeps it quiet.
  RefreshEngineListEvent news;
  news.fromUser = true;
  news.callback = engine_list::SwitchCompletion{
      std::make_shared<engine_list::EngineSwitch>(engine_list::EngineSwitch{QStringLiteral("a"), nullptr, false})};
  event_wrapper::sendEvent(news);
  ASSERT_TRUE(waitMain(kRefresh, refreshes + 1));
  settle(300);
  EXPECT_EQ(toast(), QString());
  EXPECT_TRUE(usage().isEmpty()) << usage().join(", ").toStdString();
  EXPECT_TRUE(advancedCalls().empty());
  EXPECT_EQ(shownState("s"), AIConnState::connected) << "s's card still checks, quietly";
}

// Activation sends a refresh and multi_window_onfocus, then retests. A plain widget resize adds
// nothing. A WindowResizedEvent and a change_lang for window 10 each add one refresh.
TEST_F(EngineListWindowTest, FocusAndEveryRefreshTellTheMainWindowAndRetestQuietly) {
  writeEngines(QStringLiteral("a* s"));
  openWindow();
  ASSERT_TRUE(until([&] { return connectionTests() == 1; }));

  // The window gains the focus.
  QEvent activate(QEvent::WindowActivate);
  // A synthetic WindowActivate is delivered straight to the root widget, with no real focus
  // change.
  QCoreApplication::sendEvent(root_.get(), &activate);
  ASSERT_TRUE(waitMain(kRefresh, 1));
  ASSERT_TRUE(waitMain(QStringLiteral("multi_window_onfocus")));
  ASSERT_TRUE(until([&] { return connectionTests() == 2; })) << "the current engine is tested again";

  // A resize refreshes only where windows can be drag-resized; here they cannot.
  root_->resize(740, 500);
  settle(400);
  // The count is still 1, because the plain resize added no refresh.
  EXPECT_EQ(mainCount(kRefresh), 1);
  // A bus resize (the resize border's news) and a language change refresh through the bloc.
  event_wrapper::sendEvent(WindowResizedEvent{});
  ASSERT_TRUE(waitMain(kRefresh, 2));
  event_wrapper::sendEvent(
      multi_window::OnMultiWindowEvent(0, QStringLiteral("change_lang"), Json{{"windowId", 10}, {"lang", "en_US"}}));
  ASSERT_TRUE(waitMain(kRefresh, 3));
  settle(100);
  EXPECT_EQ(toast(), QString());
  EXPECT_TRUE(usage().isEmpty());
}

// Messages for window 20, with no windowId, or with a bare string as arguments are ignored by both
// change_lang and sub_window_focus. Only messages that carry windowId 10 act.
TEST_F(EngineListWindowTest, WindowMessagesActOnlyWhenAddressedToThisWindow) {
  writeEngines(QStringLiteral("s*"));
  openWindow();
  widgets::ToolBarView* bar = view()->titleBar();
  ASSERT_NE(bar, nullptr);
  const QString zhTitle = bar->title->text();
  // SetUp loads zh_CN, so the title must start in that language.
  EXPECT_EQ(zhTitle, QStringLiteral("AI引擎列表"));

  for (const Json& args : {Json{{"windowId", 20}, {"lang", "en_US"}}, Json{{"lang", "en_US"}}, Json("en_US")}) {
    event_wrapper::sendEvent(multi_window::OnMultiWindowEvent(0, QStringLiteral("change_lang"), args));
    event_wrapper::sendEvent(multi_window::OnMultiWindowEvent(0, QStringLiteral("sub_window_focus"), args));
  }
  settle(200);
  EXPECT_EQ(I18N::currentLang(), Lang::zh_CN);
  // ops_ records every operation the WindowController asks for; empty means none was issued.
  EXPECT_TRUE(ops_.empty());

  event_wrapper::sendEvent(
      multi_window::OnMultiWindowEvent(0, QStringLiteral("sub_window_focus"), Json{{"windowId", 10}}));
  ASSERT_TRUE(until([&] { return !ops_.empty(); }));
  EXPECT_EQ(ops_.back().kind, multi_window::WindowOperation::Kind::focus);
  event_wrapper::sendEvent(
      multi_window::OnMultiWindowEvent(0, QStringLiteral("change_lang"), Json{{"windowId", 10}, {"lang", "en_US"}}));
  ASSERT_TRUE(until([&] { return I18N::currentLang() == Lang::en_US; }));
}

// Rewrites the file with no current entry, then refreshes by hand; the bloc asks the controller to
// close the window.
TEST_F(EngineListWindowTest, ARefreshThatFindsNoCurrentEngineClosesTheWindow) {
  writeEngines(QStringLiteral("s* a"));
  openWindow();
  writeEngines(QStringLiteral("s a"));
  bloc()->refresh();
  ASSERT_TRUE(until([&] { return !ops_.empty(); }));
  EXPECT_EQ(ops_.back().kind, multi_window::WindowOperation::Kind::close);
}

// The add button opens a dialog with no delete button and the default host. a's edit icon opens
// one with a delete button and a's host. The server card has no edit icon, and a tap on the mask
// leaves the dialog open.
TEST_F(EngineListWindowTest, TheAddButtonAndTheEditIconOpenTheConnectionDialog) {
  writeEngines(QStringLiteral("s* a"));
  openWindow();
  tap(view()->findChild<QWidget*>(QStringLiteral("addNewButton")));
  auto* added = qobject_cast<AiConnSettingsPage*>(overlay_->topDialogView());
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(added->findChild<QWidget*>(QStringLiteral("deleteButton")), nullptr);
  EXPECT_TRUE(until([&] {
    return added->findChild<QLineEdit*>(QStringLiteral("hostInput"))->text() == QStringLiteral("http://127.0.0.1:7860");
  }));
  // closeDialogOf must report success; the settle lets the dialog go before the next tap.
  ASSERT_TRUE(UIX::of().closeDialogOf(added));
  settle();

  QWidget* edit = card("a")->findChild<QWidget*>(QStringLiteral("engineEditButton"));
  tap(edit);
  auto* edited = qobject_cast<AiConnSettingsPage*>(overlay_->topDialogView());
  ASSERT_NE(edited, nullptr);
  EXPECT_NE(edited->findChild<QWidget*>(QStringLiteral("deleteButton")), nullptr);
  EXPECT_TRUE(
      until([&] { return edited->findChild<QLineEdit*>(QStringLiteral("hostInput"))->text() == webui_.baseUrl(); }));
  EXPECT_EQ(card("s")->findChild<QWidget*>(QStringLiteral("engineEditButton")), nullptr)
      << "the built-in server engine cannot be edited";
  // A tap on the mask does not close it.
  tapOnMask();
  EXPECT_EQ(overlay_->topDialogView(), edited);
}

}  // namespace
}  // namespace engine_list_test
