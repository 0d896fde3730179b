#pragma once

#include <cstdint>

#include <QString>

#include "foundation/base/json.h"

// The cloud-storage upload token and where uploaded files are read back. Read tolerantly.
struct QiniuToken {
  QString token;
  std::int64_t expired = 0;  // seconds since the epoch
  QString domain_base;
  QString domain_dir;
  QString domain;  // where the JSX scripts are downloaded from

  static QiniuToken fromJson(const Json& json);
  Json toJson() const;
};

// The token call's data.
struct QiniuEntity {
  QiniuToken qiniu_token;

  static QiniuEntity fromJson(const Json& json);
  Json toJson() const;
};
