#pragma once

#include <cstdint>

#include <QString>

#include "foundation/base/json.h"

// The version check's data, shown by the upgrade dialog. Read tolerantly.
struct NewVersionEntity {
  QString version_name;
  std::int64_t version_value = 0;
  QString title;
  QString confirmText;
  QString cancelText;
  QString completeText;
  QString md5;
  QString url;
  QString infoCode;
  std::int64_t forceUpdate = 0;
  bool loadData = false;
  std::int64_t needWifi = 0;
  std::int64_t type = 0;

  static NewVersionEntity fromJson(const Json& json);
  Json toJson() const;
};
