#pragma once

#include <cstdint>
#include <vector>

#include <QString>
#include <QStringList>

#include "app/entity/mix_style.h"
#include "app/entity/prompt_type_item.h"
#include "app/entity/qiniu_token.h"
#include "foundation/base/json.h"

// The service's settings for this client. Read tolerantly: the service may leave any out.
struct BaseInfo {
  std::int64_t version_jsx = 0;
  QString web_url;
  QStringList jsx_list;
  Json cmds = Json::object();
  std::int64_t forbidden_word_v = 0;

  static BaseInfo fromJson(const Json& json);
  Json toJson() const;
};

struct UserInfo {
  QString token;
  QString uuid;
  QString code;  // the user's own invitation code
  std::int64_t create_time = 0;

  static UserInfo fromJson(const Json& json);
  Json toJson() const;
};

// The login answer's data; also what the login state keeps.
struct LoginEntity {
  BaseInfo baseInfo;
  QiniuToken qiniu_token;
  std::int64_t server_time = 0;
  UserInfo userInfo;
  std::vector<MixType> mix_type;
  std::vector<PromptTypeItem> prompt_type;

  // Raises RecordReadError when "mix_type" or a prompt category has the wrong shape.
  static LoginEntity fromJson(const Json& json);
  Json toJson() const;
};
