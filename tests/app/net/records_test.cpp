#include <gtest/gtest.h>

#include "app/entity/login_entity.h"
#include "app/entity/new_version_entity.h"
#include "app/entity/prompt_word_list.h"
#include "app/entity/strict_json.h"
#include "app/net/base_response.h"

namespace {
std::optional<Json> bodyText(const char* body) { return Json(std::string(body)); }
}  // namespace

TEST(BaseResponseTest, EnvelopeEdgeCases) {
  const auto empty = BaseResponse<Json>::fromJson(std::nullopt);
  EXPECT_EQ(empty.code, -11111);
  EXPECT_EQ(empty.msg, "res is null");
  EXPECT_EQ(BaseResponse<Json>::fromJson(bodyText("")).code, -11111);

  const auto nullText = BaseResponse<Json>::fromJson(bodyText(R"({"code":1,"msg":"ok","data":"null"})"));
  EXPECT_TRUE(nullText.isOK());
  EXPECT_FALSE(nullText.isDataOK());
  for (const char* body : {R"({"code":1,"msg":"ok"})", R"({"code":1,"msg":"ok","data":null})"}) {
    EXPECT_FALSE(BaseResponse<Json>::fromJson(bodyText(body)).data.has_value()) << body;
  }

  const auto refused = BaseResponse<Json>::fromJson(bodyText(R"({"code":0,"msg":"no","data":{"a":1}})"));
  EXPECT_FALSE(refused.isOK());
  EXPECT_FALSE(refused.isDataOK());
  EXPECT_EQ(refused.data, (Json{{"a", 1}}));

  const auto decoded = BaseResponse<Json>::fromJson(Json{{"code", 1}, {"msg", "ok"}, {"data", 3}});
  EXPECT_TRUE(decoded.isDataOK());
}

TEST(BaseResponseTest, ReaderFillsTheDataAndItsErrorPassesOn) {
  const auto words = BaseResponse<PromptWordList>::fromJson(
      bodyText(R"({"code":1,"msg":"","data":{"list":[{"id":1,"name":"n","key":"k"}],"page_size":20}})"),
      [](const Json& j) { return std::optional(PromptWordList::fromJson(j)); });
  ASSERT_TRUE(words.isDataOK());
  EXPECT_EQ(words.data->page_size, 20);
  EXPECT_THROW(
      BaseResponse<PromptWordList>::fromJson(bodyText(R"({"code":1,"data":{"list":"x"}})"),
                                             [](const Json& j) { return std::optional(PromptWordList::fromJson(j)); }),
      RecordReadError);
}

TEST(BaseResponseTest, BodiesThatAreNotTheEnvelopeRaise) {
  for (const char* body : {"not json", "[1,2]", R"({"msg":"no code"})", R"({"code":"1"})", R"({"code":1e99})",
                           R"({"code":99999999999})", R"({"code":1,"msg":5})"}) {
    EXPECT_THROW(BaseResponse<Json>::fromJson(bodyText(body)), BadResponseError) << body;
  }
  EXPECT_THROW(BaseResponse<Json>::fromJson(bodyText((std::string(2000, '[') + std::string(2000, ']')).c_str())),
               BadResponseError);
}

TEST(RecordsTest, PromptWordLevelAndKey) {
  const auto word = PromptWordListItem::fromJson(Json{{"id", 1}, {"level", nullptr}, {"name", "微笑"}});
  EXPECT_EQ(word.level, 0);
  EXPECT_FALSE(word.key.has_value());
  EXPECT_EQ(PromptWordListItem::fromJson(Json{{"id", 1}}).level, 0);
  EXPECT_EQ(word.toJson().dump(), R"({"id":1,"level":0,"key":null,"name":"微笑"})");
  EXPECT_THROW(PromptWordListItem::fromJson(Json{{"id", "1"}}), RecordReadError);
  EXPECT_THROW(PromptWordListItem::fromJson(Json{{"id", 1.5}}), RecordReadError);
}

TEST(RecordsTest, StyleNeedsItsExtraDataAndCategoryNeedsItsSub) {
  const Json style = {{"img", "a.png"}, {"res_version", 2}, {"id", 3}, {"extra_data", {{"weight", 0.8}}}};
  EXPECT_EQ(PicItem::fromJson(style).toJson(), style);
  for (const Json& extra : {Json(), Json("x"), Json::array()}) {
    Json broken = style;
    if (extra.is_null())
      broken.erase("extra_data");
    else
      broken["extra_data"] = extra;
    EXPECT_THROW(PicItem::fromJson(broken), RecordReadError) << broken.dump();
  }
  EXPECT_THROW(PromptTypeItem::fromJson(Json{{"id", 1}, {"name", "a"}}), RecordReadError);
  EXPECT_EQ(MixType::fromJson(Json{{"id", 5}, {"name", "水彩"}}).toJson().dump(), R"({"name":"水彩","id":5})");
}

TEST(RecordsTest, NewVersionReadsTolerantly) {
  const auto version =
      NewVersionEntity::fromJson(Json{{"forceUpdate", "1"}, {"loadData", "TRUE"}, {"version_value", 4.9}});
  EXPECT_EQ(version.forceUpdate, 1);
  EXPECT_TRUE(version.loadData);
  EXPECT_EQ(version.version_value, 4);
  EXPECT_EQ(version.title, "");
  EXPECT_EQ(version.needWifi, 0);
  EXPECT_EQ(NewVersionEntity::fromJson(Json("not a map")).toJson(), NewVersionEntity{}.toJson());
}

TEST(RecordsTest, LoginToleratesMistypedPartsButNotItsStrictLists) {
  const Json json = {{"baseInfo", "x"},           {"qiniu_token", 3},
                     {"server_time", "12.9"},     {"userInfo", {{"token", 5}, {"create_time", true}}},
                     {"mix_type", Json::array()}, {"prompt_type", "not a list"}};
  const LoginEntity login = LoginEntity::fromJson(json);
  EXPECT_EQ(login.server_time, 12);
  EXPECT_EQ(login.userInfo.token, "5");
  EXPECT_EQ(login.userInfo.create_time, 1);
  EXPECT_TRUE(login.prompt_type.empty());
  EXPECT_EQ(login.baseInfo.web_url, "");

  Json badElement = json;
  badElement["prompt_type"] = Json::array({"x"});
  EXPECT_THROW(LoginEntity::fromJson(badElement), RecordReadError);
  Json badMix = json;
  badMix["mix_type"] = Json::array({Json{{"name", 1}}});
  EXPECT_THROW(LoginEntity::fromJson(badMix), RecordReadError);
}

TEST(RecordsTest, SuperListRoundTrips) {
  PromptWordSuperList page;
  page.list.push_back(PromptWordListItem::fromJson(Json{{"id", 2}, {"level", 1}, {"name", "n"}, {"key", "k"}}));
  page.hasMore = true;
  page.page = 3;
  page.isSuc = true;
  EXPECT_EQ(PromptWordSuperList::fromJson(page.toJson()).toJson(), page.toJson());
  EXPECT_EQ(page.toJson().dump(),
            R"({"list":[{"id":2,"level":1,"key":"k","name":"n"}],"hasMore":true,"page":3,"isSuc":true})");
}
