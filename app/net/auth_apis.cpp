#include "app/net/auth_apis.h"

#include "app/global/constants.h"
#include "app/net/api_call.h"

QCoro::Task<BaseResponse<LoginEntity>> AuthApis::login(EnumLoginType type, LoginArgs args) {
  auto request = api_call::formPost(ApiPath::login);
  request->isCommonParams = false;
  request->addParam(QStringLiteral("login_type"), loginTypeCode(type));
  if (type == EnumLoginType::Account) {
    request->addParam(QStringLiteral("account"), args.usr.value_or(QString()));
    request->addParam(QStringLiteral("password"), args.pwd.value_or(QString()));
  } else {
    request->addParam(QStringLiteral("token"), args.token.value_or(QString()));
  }
  co_return co_await api_call::sendFor<LoginEntity>(request);
}

QCoro::Task<BaseResponse<LoginEntity>> AuthApis::accountLogin(QString account, QString password) {
  // Named, not a temporary: g++ 12 destroys temporaries of a co_await expression twice.
  LoginArgs args{account, password, std::nullopt};
  auto task = login(EnumLoginType::Account, std::move(args));
  co_return co_await std::move(task);
}
