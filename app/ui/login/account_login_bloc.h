#pragma once

#include <QCoroTask>
#include <QString>

#include "app/ui/login/account_login_event.h"
#include "app/ui/login/account_login_state.h"
#include "app/widgets/base_bloc/base_bloc.h"
#include "foundation/router_wrapper/route_settings.h"

// The e-mail login against the account service: on success the login is stored, the Photoshop
// scripts are provisioned in the background and the main frame opens above this screen.
class AccountLoginBloc : public widgets::BaseBloc<AccountLoginEvent, AccountLoginState> {
 public:
  explicit AccountLoginBloc(router_wrapper::RouteSettings settings);

  void refresh() override;

  // The web pages of the account service.
  static QString forgetPasswordUrl();
  static QString registerUrl();

 private:
  void _init(const AccountLoginInitEvent& event, bramble::Emitter<AccountLoginState> emitter);
  void _onRefresh(const AccountLoginRefreshEvent& event, bramble::Emitter<AccountLoginState> emitter);
  QCoro::Task<void> _login(const LoginAccountLoginEvent& event, bramble::Emitter<AccountLoginState> emitter);
  QCoro::Task<void> _testLogin(const TestLoginEvent& event, bramble::Emitter<AccountLoginState> emitter);
  // Sends the login under the loading overlay and acts on the reply. A refused reply sets the
  // password-error flag only for a typed login.
  QCoro::Task<void> logIn(QString account, QString password, bool isTyped, bramble::Emitter<AccountLoginState> emitter);
};
