/*
 * Turns the login screen's events into state emissions and one network login. Init marks the view
 * as inited and refresh re-emits a clone of the current state. Both login events go through logIn,
 * which calls the account API under the loading overlay. On success it stores the login, reports
 * usage, starts script provisioning and pushes the index route. A refusal is reported, and only a
 * typed login then sets the password-error flag and refreshes so the view shows it. The typed
 * credentials come from the current state, which the view writes directly.
 */
#include "app/ui/login/account_login_bloc.h"

#include "app/global/build_config.h"
#include "app/global/constants.h"
#include "app/l10n/i18n.h"
#include "app/manager/account_manager.h"
#include "app/net/auth_apis.h"
#include "app/ui/app/root_actions.h"
#include "app/widgets/ui_services/loading_manager.h"
#include "app/widgets/ui_services/uix.h"
#include "foundation/log_wrapper/log_x.h"
#include "foundation/services_wrapper/services_factory.h"

using bramble::Emitter;

// Each event type is routed to its own handler; the two login handlers are coroutines.
AccountLoginBloc::AccountLoginBloc(router_wrapper::RouteSettings settings)
    : BaseBloc(bramble::makeState<AccountLoginState>(settings)) {
  on<AccountLoginInitEvent>(&AccountLoginBloc::_init);
  on<AccountLoginRefreshEvent>(&AccountLoginBloc::_onRefresh);
  on<LoginAccountLoginEvent>(&AccountLoginBloc::_login);
  on<TestLoginEvent>(&AccountLoginBloc::_testLogin);
}

void AccountLoginBloc::refresh() { add(AccountLoginRefreshEvent{}); }

QString AccountLoginBloc::forgetPasswordUrl() { return Constants::forgetPassword(); }

QString AccountLoginBloc::registerUrl() { return Constants::register_(); }

void AccountLoginBloc::_init(const AccountLoginInitEvent&, Emitter<AccountLoginState> emitter) {
  state()->viewStat = bramble::ViewStat::INITED;
  emitter(state()->clone());
}

void AccountLoginBloc::_onRefresh(const AccountLoginRefreshEvent&, Emitter<AccountLoginState> emitter) {
  emitter(state()->clone());
}

QCoro::Task<void> AccountLoginBloc::_login(const LoginAccountLoginEvent&, Emitter<AccountLoginState> emitter) {
  const QString account = state()->account.trimmed();
  const QString password = state()->password.trimmed();
  // An account or password that is empty after trimming sends no request and shows nothing.
  if (account.isEmpty() || password.isEmpty()) co_return;
  auto login = logIn(account, password, true, emitter);
  co_await std::move(login);
}

QCoro::Task<void> AccountLoginBloc::_testLogin(const TestLoginEvent&, Emitter<AccountLoginState> emitter) {
  const BuildConfig& config = BuildConfig::get();
  if (!config.testService) co_return;
  auto login = logIn(config.testLoginEmail, config.testLoginPassword, false, emitter);
  co_await std::move(login);
}

// The strings are taken by value so the coroutine frame owns copies that outlive the caller's
// values across the await.
QCoro::Task<void> AccountLoginBloc::logIn(QString account, QString password, bool isTyped,
                                          Emitter<AccountLoginState> emitter) {
  LoadingManager::instance().showLoading();
  std::optional<BaseResponse<LoginEntity>> reply;
  QString failure;
  try {
    auto sending = AuthApis::accountLogin(account, password);
    reply = co_await std::move(sending);
  } catch (const std::exception& error) {
    failure = QString::fromUtf8(error.what());
  }
  // The overlay belongs to the window, which outlives the screen.
  LoadingManager::instance().hideLoading();
  if (!reply) {
    // An answer that is not the service's envelope: neither accepted nor refused, so the user only
    // learns that the network failed and may try again.
    LogX::e(QStringLiteral("login answer unreadable: ") + failure);
    if (services_factory::isRegistered<UIX>()) {
      services_factory::of<UIX>().showCenterToast(I18N::text(l10n::LangKey::net_error_try));
    }
    co_return;
  }
  // Once the emitter is done, the reply is neither stored nor acted on.
  if (emitter.isDone()) co_return;
  if (reply->isOK()) {
    services_factory::of<AccountManager>().setLoginData(reply->data);
    root_actions::sendAppUsage(QStringLiteral("auth"), QStringLiteral("suc"));
    root_actions::startScriptProvisioning();
    root_actions::pushRoute(QStringLiteral("index"));
    co_return;
  }
  root_actions::sendAppUsage(QStringLiteral("auth"), QStringLiteral("fail-") + reply->msg);
  // A refused test login is only reported and leaves the password-error flag off.
  if (!isTyped) co_return;
  state()->isPasswordError = true;
  // The refresh emits a clone so the view picks up the flag.
  refresh();
}
