#include <gtest/gtest.h>

#include "app/ai_engine/ai_result.h"

namespace ai_engine_test {
namespace {

using ai_engine::AIResult;
using ai_engine::AIResultCode;

TEST(AiResult, UntouchedResultIsAFailure) {
  const AIResult<QString> result;
  EXPECT_EQ(result.code, AIResultCode::fail);
  EXPECT_EQ(result.msg, "def");
  EXPECT_FALSE(result.data);
  EXPECT_FALSE(result.isSuccess());
}

TEST(AiResult, EachSetterOverwritesCodeAndMessageButKeepsData) {
  struct Case {
    void (*apply)(AIResult<QString>&);
    AIResultCode code;
    const char* msg;
    const char* text;
  };
  const Case cases[] = {
      {[](AIResult<QString>& r) { r.setSuccess(); }, AIResultCode::suc, "ok", "AIResultCode.suc"},
      {[](AIResult<QString>& r) { r.setNullDataFail(); }, AIResultCode::fail, "data is null", "AIResultCode.fail"},
      {[](AIResult<QString>& r) { r.setFailReason("boom"); }, AIResultCode::fail, "boom", "AIResultCode.fail"},
      {[](AIResult<QString>& r) { r.setCancelFail(); }, AIResultCode::cancel, "cancel", "AIResultCode.cancel"},
      {[](AIResult<QString>& r) { r.setUploadFail(); }, AIResultCode::upload_fail, "upload fail",
       "AIResultCode.upload_fail"},
      {[](AIResult<QString>& r) { r.setNoControlNetFail(); }, AIResultCode::no_controlnet, "no controlnet",
       "AIResultCode.no_controlnet"},
      {[](AIResult<QString>& r) { r.setNoControlNetModelFail(); }, AIResultCode::no_controlnet_model,
       "no controlnet model", "AIResultCode.no_controlnet_model"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    AIResult<QString> result;
    result.setSuccessData("model.ckpt");
    result.setFailReason("earlier");
    c.apply(result);
    EXPECT_EQ(result.code, c.code);
    EXPECT_EQ(result.msg, c.msg);
    EXPECT_EQ(result.data, QStringLiteral("model.ckpt"));
    EXPECT_EQ(ai_engine::aiResultCodeText(c.code), c.text);
  }
  AIResult<QString> result;
  result.setCancelFail();
  result.setSuccessData("x");
  EXPECT_EQ(result.code, AIResultCode::suc);
  EXPECT_EQ(result.msg, "ok");
  EXPECT_EQ(result.data, QStringLiteral("x"));
}

}  // namespace
}  // namespace ai_engine_test
