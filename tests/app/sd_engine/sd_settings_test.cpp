#include "app/ai_engine/sd/stable_diffusion_global_cfg.h"

#include <gtest/gtest.h>

#include "app/entity/strict_json.h"

namespace {

using ai_engine::SDModelsEntityItem;
using ai_engine::StableDiffusionAdvanceCfg;
using ai_engine::StableDiffusionGlobalCfg;

Json goodAdvance() {
  return Json::parse(R"({"model":"m","sampling":"Euler a","sampling_step":25,"text_strength":8,"random_seed":7,
                         "pic_diff":0.5,"artFusionModel":"Canny","style_strength":1.0,"detail_strength":180})");
}

TEST(SdSettings, DefaultsGiveEveryOperationItsPictureDifference) {
  const StableDiffusionGlobalCfg cfg = StableDiffusionGlobalCfg::defCfg();
  EXPECT_EQ(cfg.stable_diffusion.host, "http://127.0.0.1:7860");
  EXPECT_TRUE(cfg.stable_diffusion.modelList.empty());
  const std::vector<std::pair<QString, double>> expected{
      {"text_to_pic", 0.35},         {"repaint", 0.75},         {"ai_matting", 0.35},      {"expand_pic", 0.35},
      {"line_draft_coloring", 0.35}, {"non_destructive", 0.35}, {"similarity_graph", 0.4}, {"art_fusion", 0.35}};
  ASSERT_EQ(cfg.advanceds.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(cfg.advanceds[i].first, expected[i].first);
    EXPECT_DOUBLE_EQ(cfg.advanceds[i].second.pic_diff, expected[i].second) << expected[i].first.toStdString();
  }
  const StableDiffusionAdvanceCfg& entry = cfg.advanceds.front().second;
  EXPECT_EQ(entry.toJson().dump(),
            R"({"model":"","sampling":"DPM++ 2M Karras","sampling_step":30,"text_strength":7,"random_seed":-1,)"
            R"("pic_diff":0.35,"artFusionModel":"Canny","style_strength":1.0,"detail_strength":200})");
}

TEST(SdSettings, FileTextReadsBackUnchanged) {
  StableDiffusionGlobalCfg cfg = StableDiffusionGlobalCfg::defCfg();
  cfg.stable_diffusion.modelList.push_back({"a.safetensors [1]", "a", "ff"});
  cfg.setAdvance("custom_word", StableDiffusionAdvanceCfg::fromJson(goodAdvance()));
  const std::string text = cfg.toJson().dump();
  EXPECT_EQ(StableDiffusionGlobalCfg::fromJson(Json::parse(text)).toJson().dump(), text);
  EXPECT_NE(text.find(R"("stable_diffusion":{"host":"http://127.0.0.1:7860","modelList":[{"title":"a.safetensors [1]",)"
                      R"("model_name":"a","sha256":"ff"}]})"),
            std::string::npos);
}

TEST(SdSettings, OperationEntryIsReadStrictly) {
  const std::vector<std::pair<const char*, Json>> damaged{
      {"pic_diff", 1},            // a real written as an integer
      {"style_strength", "1.0"},  // a real written as text
      {"sampling_step", 30.0},    // an integer written as a real
      {"sampling", nullptr},      // a text that is null
      {"detail_strength", true},
  };
  for (const auto& [key, value] : damaged) {
    Json entry = goodAdvance();
    entry[key] = value;
    EXPECT_THROW(StableDiffusionAdvanceCfg::fromJson(entry), RecordReadError) << key << " = " << value.dump();
  }
  Json missing = goodAdvance();
  missing.erase("sampling_step");
  EXPECT_THROW(StableDiffusionAdvanceCfg::fromJson(missing), RecordReadError);
  Json file = {{"stable_diffusion", Json::object()}, {"advanceds", {{"repaint", missing}}}};
  EXPECT_THROW(StableDiffusionGlobalCfg::fromJson(file), RecordReadError);
}

TEST(SdSettings, OuterRecordsAreReadLeniently) {
  const Json file = Json::parse(R"({"stable_diffusion":{"host":12,"modelList":[{"title":"t","sha256":null},"junk"]},
                                    "advanceds":["not", "an", "object"]})");
  const StableDiffusionGlobalCfg cfg = StableDiffusionGlobalCfg::fromJson(file);
  EXPECT_EQ(cfg.stable_diffusion.host, "12");
  ASSERT_EQ(cfg.stable_diffusion.modelList.size(), 2u);
  EXPECT_EQ(cfg.stable_diffusion.modelList[0].title, "t");
  EXPECT_EQ(cfg.stable_diffusion.modelList[0].sha256, "");
  EXPECT_EQ(cfg.stable_diffusion.modelList[1].model_name, "");
  EXPECT_TRUE(cfg.advanceds.empty());
  EXPECT_TRUE(StableDiffusionGlobalCfg::fromJson(Json("text")).stable_diffusion.modelList.empty());

  const SDModelsEntityItem item = SDModelsEntityItem::fromJson(
      Json::parse(R"({"title":"x","model_name":3,"filename":true,"sha256":null,"hash":[1]})"));
  EXPECT_EQ(item.title, "x");
  EXPECT_EQ(item.model_name, "3");
  EXPECT_EQ(item.filename, "true");
  EXPECT_EQ(item.sha256, "");
  EXPECT_EQ(item.hash, "");
  EXPECT_EQ(item.toJson().dump(), R"({"title":"x","model_name":"3","filename":"true","sha256":"","hash":""})");
}

}  // namespace
