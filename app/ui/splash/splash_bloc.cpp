/*
 * Drives the splash screen's start-up. _init marks the state inited, then startUp creates the
 * trial engine, schedules the hotkey load on a timer and reads the saved token. With no token it
 * goes to login; otherwise it tries a token login that routes to index or to login. Progress is
 * reported by adding update events with fixed milestone values, and each of them emits a cloned
 * state holding the new value. Checks of emitter.isDone after the awaits stop a finished bloc from
 * routing. A std::exception thrown in startUp is logged, reported as usage and sends the user to
 * login.
 */
#include "app/ui/splash/splash_bloc.h"

#include <QTimer>

#include "app/ai_engine/ai_engine_manager.h"
#include "app/entity/enum_login_type.h"
#include "app/manager/account_manager.h"
#include "app/manager/hotkey_setting_manager.h"
#include "app/net/auth_apis.h"
#include "app/ui/app/root_actions.h"
#include "foundation/base/async.h"
#include "foundation/log_wrapper/log_x.h"
#include "foundation/services_wrapper/services_factory.h"

using bramble::Emitter;
using root_actions::pushRoute;
using root_actions::sendAppUsage;
using root_actions::startScriptProvisioning;

namespace {

// Gives base::launch a task of its own for the hotkey config load.
QCoro::Task<void> initHotkeys() {
  auto init = HotkeySettingManager::instance().initConfig();
  co_await std::move(init);
}

}  // namespace

SplashBloc::SplashBloc(router_wrapper::RouteSettings settings, SplashTimings timings)
    : IBloc(bramble::makeState<SplashState>(settings)), timings_(timings) {
  on<SplashInitEvent>(&SplashBloc::_init);
  on<SplashUpdateProgressEvent>(&SplashBloc::_onUpdateProgress);
  on<SplashRefreshEvent>(&SplashBloc::_onRefresh);
}

void SplashBloc::refresh() { add(SplashRefreshEvent{}); }

// Progress goes through an event instead of being written to the state directly, so each value is
// emitted by its own handler.
void SplashBloc::updateProgress(int value) { add(SplashUpdateProgressEvent(value)); }

void SplashBloc::_onUpdateProgress(const SplashUpdateProgressEvent& event, Emitter<SplashState> emitter) {
  state()->progress = event.progress;
  emitter(state()->clone());
}

void SplashBloc::_onRefresh(const SplashRefreshEvent&, Emitter<SplashState> emitter) { emitter(state()->clone()); }

QCoro::Task<void> SplashBloc::_init(const SplashInitEvent&, Emitter<SplashState> emitter) {
  // The milestones 1 to 30 are reported before any real work starts.
  updateProgress(1);
  state()->viewStat = bramble::ViewStat::INITED;
  updateProgress(10);
  emitter(state()->clone());
  updateProgress(20);
  updateProgress(30);
  QString failure;
  // Any std::exception thrown during startUp or its awaits lands here. Other exception types are
  // not caught.
  try {
    auto starting = startUp(emitter);
    co_await std::move(starting);
  } catch (const std::exception& error) {
    failure = QString::fromUtf8(error.what());
    // An empty message becomes a placeholder, so the log entry and the usage report always carry
    // some text.
    if (failure.isEmpty()) failure = QStringLiteral("unknown error");
  }
  // failure stays null only when nothing was caught, so a successful start-up ends here. A
  // finished bloc also skips the error report and the route change.
  if (failure.isNull() || emitter.isDone()) co_return;
  LogX::e(QStringLiteral("start-up failed: ") + failure);
  sendAppUsage(QStringLiteral("error_msg"), QStringLiteral("splash-") + failure);
  pushRoute(QStringLiteral("login"));
}

QCoro::Task<void> SplashBloc::startUp(Emitter<SplashState> emitter) {
  updateProgress(40);
  updateProgress(50);
  auto trial = ai_engine::AIEngineManager::instance().createTrialEngine();
  co_await std::move(trial);
  // Returns before scheduling anything if the bloc finished while the engine was being created.
  // The timer below uses the bloc as its context object, so it is dropped if the bloc is destroyed
  // first.
  if (emitter.isDone()) co_return;
  // The hotkey file is only read by the screens that come later; the start-up goes on without it.
  QTimer::singleShot(timings_.hotkeyInitDelayMs, this,
                     [] { base::launch(initHotkeys(), QStringLiteral("hotkey settings")); });
  updateProgress(60);
  sendAppUsage(QStringLiteral("app_entry"));
  updateProgress(70);
  const std::optional<QString> token = services_factory::of<AccountManager>().getToken();
  updateProgress(80);
  // With no saved token, no automatic login is tried.
  if (!token) {
    pushRoute(QStringLiteral("login"));
    co_return;
  }
  auto login = tokenLogin(*token, emitter);
  co_await std::move(login);
}

QCoro::Task<void> SplashBloc::tokenLogin(QString token, Emitter<SplashState> emitter) {
  // Only the token field is set; the other two login fields stay empty.
  LoginArgs args{std::nullopt, std::nullopt, token};
  auto login = AuthApis::login(EnumLoginType::Default, std::move(args));
  const BaseResponse<LoginEntity> reply = co_await std::move(login);
  if (emitter.isDone()) co_return;
  updateProgress(90);
  // On success the login data is stored before provisioning starts and the route goes to index;
  // success reports 91, 93, 95 and 97. On failure the server message is reported and the route
  // goes to login; failure reports 92 and 94.
  if (reply.isOK()) {
    updateProgress(91);
    services_factory::of<AccountManager>().setLoginData(reply.data);
    updateProgress(93);
    sendAppUsage(QStringLiteral("auth"), QStringLiteral("suc"));
    updateProgress(95);
    startScriptProvisioning();
    updateProgress(97);
    pushRoute(QStringLiteral("index"));
  } else {
    updateProgress(92);
    sendAppUsage(QStringLiteral("auth"), QStringLiteral("fail-") + reply.msg);
    updateProgress(94);
    pushRoute(QStringLiteral("login"));
  }
  // Both branches end here, after the route change, with 99.
  updateProgress(99);
}
