#include <gtest/gtest.h>

#include "app/ai/ai_operate_key.h"
#include "app/ai_engine/ai_operate_key_label.h"
#include "app/global/constants.h"
#include "tests/app/l10n/l10n_test_support.h"

namespace ai_engine_test {
namespace {

using ai_engine::aiOperateKeyValue;
using ai_engine::getAIOperateIndex;

TEST(AiOperateKeyWords, UnknownWordsFallBackToRepaint) {
  struct Case {
    std::optional<QString> word;
    AIOperateKey key;
  };
  const Case cases[] = {
      {QStringLiteral("art_fusion"), AIOperateKey::art_fusion},
      {QStringLiteral("text_to_pic"), AIOperateKey::text_to_pic},
      {QStringLiteral("ai_matting"), AIOperateKey::ai_matting},
      {QStringLiteral(""), AIOperateKey::repaint},
      {QStringLiteral("upscale"), AIOperateKey::repaint},
      {QStringLiteral("Art_fusion"), AIOperateKey::repaint},
      {QStringLiteral(" art_fusion"), AIOperateKey::repaint},
      {std::nullopt, AIOperateKey::repaint},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word.value_or("<none>").toStdString());
    EXPECT_EQ(AIOperateKeyFromString(c.word), c.key);
  }
  EXPECT_EQ(aiOperateKeyText(AIOperateKey::line_draft_coloring), "AIOperateKey.line_draft_coloring");
  EXPECT_EQ(AIOperateKeyExtension::name(AIOperateKey::non_destructive), "non_destructive");
}

class AiOperateLabelTest : public l10n_test::TestAssetsTest {
 protected:
  void SetUp() override {
    TestAssetsTest::SetUp();
    Json zh = Json::object();
    Json en = Json::object();
    for (const char* word : {"text_to_pic", "repaint", "ai_matting", "expand_pic", "line_draft_coloring",
                             "non_destructive", "similarity_graph"}) {
      zh[word] = std::string("zh-") + word;
      en[word] = std::string("en-") + word;
    }
    zh["art_merge"] = "风格融合";
    en["art_merge"] = "Style fusion";
    // A key named after the wire word must not be what labels style fusion.
    zh["art_fusion"] = "wrong";
    en["art_fusion"] = "wrong";
    writeTables(zh, Json::object(), en);
  }
};

TEST_F(AiOperateLabelTest, LabelsMapBackToOfferedOperationsOfTheCurrentLanguage) {
  loadAs(Lang::zh_CN);
  EXPECT_EQ(aiOperateKeyValue(AIOperateKey::art_fusion), "风格融合");
  for (AIOperateKey key : GlobalConst::aiOperateList()) {
    SCOPED_TRACE(aiOperateKeyName(key).toStdString());
    EXPECT_EQ(getAIOperateIndex(aiOperateKeyValue(key)), key);
  }
  EXPECT_EQ(aiOperateKeyValue(AIOperateKey::ai_matting), "zh-ai_matting");
  EXPECT_EQ(getAIOperateIndex("zh-ai_matting"), std::nullopt);  // never offered
  EXPECT_EQ(getAIOperateIndex("wrong"), std::nullopt);
  EXPECT_EQ(getAIOperateIndex("art_fusion"), std::nullopt);
  EXPECT_EQ(getAIOperateIndex(""), std::nullopt);

  loadAs(Lang::en_US);
  EXPECT_EQ(getAIOperateIndex("Style fusion"), AIOperateKey::art_fusion);
  EXPECT_EQ(getAIOperateIndex("en-repaint"), AIOperateKey::repaint);
  EXPECT_EQ(getAIOperateIndex("风格融合"), std::nullopt);
  EXPECT_EQ(getAIOperateIndex("zh-repaint"), std::nullopt);
}

}  // namespace
}  // namespace ai_engine_test
