#pragma once

#include <cstdint>

#include <QCoroTask>

#include "app/entity/forbidden_word.h"
#include "app/entity/mix_style.h"
#include "app/entity/new_version_entity.h"
#include "app/entity/qiniu_token.h"
#include "app/net/base_response.h"

class IndexApis {
 public:
  static QCoro::Task<BaseResponse<NewVersionEntity>> checkVersion();
  // The word list is large and is kept out of the request log.
  static QCoro::Task<BaseResponse<ForbiddenWord>> getForbiddenWord();
  static QCoro::Task<BaseResponse<QiniuEntity>> getQiniuConfig();
  static QCoro::Task<BaseResponse<MixStyle>> getMixStyleList(std::int64_t tid);
};
