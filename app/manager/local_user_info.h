#pragma once

#include <cstdint>
#include <optional>

#include <QString>

// The user information kept between runs under "key_user_info".
struct LocalUserInfo {
  QString token;
  QString uuid;
  std::int64_t create_time = 0;

  // Nothing when the text is not a JSON object; the fields are read tolerantly.
  static std::optional<LocalUserInfo> fromJson(const QString& text);
  // {"token", "uuid", "create_time"} in this order.
  QString toJson() const;
};
