#pragma once

#include <optional>

#include <QCoroTask>
#include <QString>

#include "app/entity/enum_login_type.h"
#include "app/entity/login_entity.h"
#include "app/net/base_response.h"

struct LoginArgs {
  std::optional<QString> usr;
  std::optional<QString> pwd;
  std::optional<QString> token;
};

class AuthApis {
 public:
  // Sent without the common parameters: the login itself sets the token they carry.
  static QCoro::Task<BaseResponse<LoginEntity>> login(EnumLoginType type, LoginArgs args = {});
  static QCoro::Task<BaseResponse<LoginEntity>> accountLogin(QString account, QString password);
};
