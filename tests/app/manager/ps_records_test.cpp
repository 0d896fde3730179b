/*
 * Tests the JSON forms of Params, PSConfig, PSCmdEntity and ImageListItem. Writes must give an
 * exact key order and number format. Params and PSConfig read tolerantly, while ImageListItem
 * checks every type and throws RecordReadError. indexScreenParams() builds one fully filled Params
 * whose expected text is kIndexParamsJson, and the Params and command tests share both.
 */
#include <gtest/gtest.h>

#include "app/entity/image_list_item.h"
#include "app/entity/ps/params.h"
#include "app/entity/ps/ps_cmd_entity.h"
#include "app/entity/ps/ps_config.h"
#include "app/entity/strict_json.h"

namespace {

// The pid doubles as the last folder of output_folder, the relation checked for aiImg below.
Params indexScreenParams() {
  Params p;
  p.pid = QStringLiteral("1700000000000");
  p.type = AIOperateKey::text_to_pic;
  p.padding = 20;
  p.is_follow_size = 1;
  p.input_size = Json::array({1024.0, 768.0});
  p.amplify = 2;
  p.output_folder = QStringLiteral("/tmp/export/1700000000000/");
  p.config_file_name = QStringLiteral("config.json");
  p.origin_file_name = QStringLiteral("ori.png");
  p.mask_file_name = QStringLiteral("mask.jpg");
  p.extend_file_name = QStringLiteral("extend.jpg");
  p.extend_ori_file_name = QStringLiteral("extend_ori.png");
  p.ai_file_name = QStringLiteral("ai.png");
  return p;
}

// Padding is written as a real (20.0), while is_follow_size and amplify stay integers. Texts never
// set are written as "".
const char* const kIndexParamsJson =
    R"({"pid":"1700000000000","type":"text_to_pic","include_folder":"","callback_tag":"","padding":20.0,)"
    R"("is_follow_size":1,"input_size":[1024.0,768.0],"amplify":2,"output_folder":"/tmp/export/1700000000000/",)"
    R"("callback_file_name":"","config_file_name":"config.json","origin_file_name":"ori.png",)"
    R"("mask_file_name":"mask.jpg","extend_file_name":"extend.jpg","extend_ori_file_name":"extend_ori.png",)"
    R"("ai_file_name":"ai.png"})";

TEST(ParamsTest, WritesEveryKeyInOrderWithIntegersAndRealsKept) {
  EXPECT_EQ(indexScreenParams().toJson().dump(), kIndexParamsJson);
  EXPECT_EQ(Params::fromJson(Json::parse(kIndexParamsJson)), indexScreenParams());
}

TEST(ParamsTest, ToolWindowInitialValuesKeepIntegerSizes) {
  Params p;
  p.is_follow_size = 1;
  // Whole-number sizes stay as integers on write, unlike the reals in indexScreenParams().
  p.input_size = Json::array({0, 0});
  p.amplify = 1;
  const Json json = p.toJson();
  EXPECT_EQ(json["input_size"].dump(), "[0,0]");
  // Unset values write defaults: padding as 0.0 and the operation as repaint.
  EXPECT_EQ(json["padding"].dump(), "0.0");
  EXPECT_EQ(json["type"], "repaint");
  EXPECT_EQ(Params::fromJson(json), p);
}

TEST(ParamsTest, TolerantReadsAndLossyFields) {
  // A missing or unknown operation reads as repaint; absent amplify is written as null and reads back
  // as 0; a real follow flag is cut to a whole number; texts in the size list become numbers.
  Params p = indexScreenParams();
  p.amplify.reset();
  Json json = p.toJson();
  // An unset amplify is written as null.
  EXPECT_TRUE(json["amplify"].is_null());
  json.erase("type");
  json["is_follow_size"] = 1.9;
  json["input_size"] = Json::array({"512", 256});
  const Params back = Params::fromJson(json);
  EXPECT_EQ(back.type, AIOperateKey::repaint);
  EXPECT_EQ(back.amplify, 0);
  EXPECT_EQ(back.is_follow_size, 1);
  // "512" passes through its number form and becomes a real, while 256 keeps its integer form.
  EXPECT_EQ(back.input_size.dump(), "[512.0,256]");
  EXPECT_EQ(Params::fromJson(Json{{"type", "no_such_operation"}}).type, AIOperateKey::repaint);

  const Params empty = Params::fromJson(Json::object());
  EXPECT_TRUE(empty.pid.isEmpty());
  EXPECT_EQ(empty.padding, 0.0);
  EXPECT_TRUE(empty.input_size.empty());
  // Input that is not even an object still reads, falling back to defaults.
  EXPECT_EQ(Params::fromJson(Json("not a map")).type, AIOperateKey::repaint);
}

TEST(PSConfigTest, ListElementsGoThroughTheirTextForm) {
  const PSConfig c = PSConfig::fromJson(Json::parse(R"({"bounds": ["10", 20, "x", 40.5], "size_ai": [512, 512]})"));
  // Elements are read through their text form, so "10" becomes 10.0 and "x" becomes 0.0.
  EXPECT_EQ(c.bounds, (std::vector<double>{10.0, 20.0, 0.0, 40.5}));
  // Integer sizes are written back as reals.
  EXPECT_EQ(c.toJson()["size_ai"].dump(), "[512.0,512.0]");
}

TEST(PSConfigTest, EmptyObjectWritesAllKeysInOrder) {
  const PSConfig c = PSConfig::fromJson(Json::object());
  EXPECT_EQ(c.toJson().dump(),
            R"({"type":"","sizeType":"","padding":0.0,"zoom":0.0,"bounds":[],"doc_size":[],"size":[],"size_ai":[],)"
            R"("size_expend":[],"size_expend_ori":[],"size_final":[],"pos_ui":[],"pos_ui_size":[],"pos_center":[],)"
            R"("pos_lt":[],"pos_rb":[],"pos_lt_ai":[],"pos_rb_ai":[],"pos_lt_final":[],"pos_rb_final":[],)"
            R"("extra_data":{}})");
}

TEST(PSConfigTest, RoundTripKeepsEditedExtensionData) {
  PSConfig c;
  c.type = QStringLiteral("rect");
  c.zoom = 1.5;
  c.size_expend = {800, 600};
  // extra_data is held as free JSON. Its integers stay integers and its key order is kept.
  c.extra_data = Json::parse(R"({"offset":[3,4],"scale":0.5,"anchor":[0,0]})");
  const Json json = c.toJson();
  EXPECT_EQ(json["extra_data"].dump(), R"({"offset":[3,4],"scale":0.5,"anchor":[0,0]})");
  // Parsing the dumped text gives back an equal config.
  EXPECT_EQ(PSConfig::fromJson(Json::parse(json.dump())), c);
}

TEST(PSCmdEntityTest, WritesCommandWordParamsAndExtra) {
  EXPECT_EQ(EnumPSCmdExtensionName(EnumPSCmd::getConfig), "getConfig");
  EXPECT_EQ(EnumPSCmdExtensionName(EnumPSCmd::getImage), "getImage");
  EXPECT_EQ(EnumPSCmdExtensionName(EnumPSCmd::pushImage), "pushImage");
  const PSCmdEntity cmd(EnumPSCmd::pushImage, indexScreenParams());
  EXPECT_EQ(cmd.toJson().dump(),
            std::string(R"({"cmd":"pushImage","params":)") + kIndexParamsJson + R"(,"extra":null})");
}

TEST(ImageListItemTest, WritesParamsPidHoverConfigInOrderAndReadsBack) {
  ImageListItem item;
  item.pid = QStringLiteral("p1");
  item.params = indexScreenParams();
  item.isHover = true;
  item.psConfig.bounds = {0, 0, 10, 10};
  const Json json = item.toJson();
  std::vector<std::string> keys;
  for (auto it = json.begin(); it != json.end(); ++it) keys.push_back(it.key());
  // The expected order is not alphabetical, so this confirms the written order is kept.
  EXPECT_EQ(keys, (std::vector<std::string>{"params", "pid", "isHover", "psConfig"}));
  EXPECT_EQ(ImageListItem::fromJson(Json::parse(json.dump())), item);
}

TEST(ImageListItemTest, ReadRejectsAnotherTypeUnderAnyKey) {
  const Json good = ImageListItem{}.toJson();
  // Each case puts a value of the wrong type under one key of an otherwise valid record.
  const std::vector<std::pair<std::string, Json>> cases = {
      {"params", Json("x")}, {"params", Json::array()}, {"pid", Json(12)},
      {"isHover", Json(1)},  {"isHover", Json("true")}, {"psConfig", Json::array()},
  };
  for (const auto& [key, value] : cases) {
    Json bad = good;
    bad[key] = value;
    EXPECT_THROW(ImageListItem::fromJson(bad), RecordReadError) << key << " = " << value.dump();
  }
  EXPECT_THROW(ImageListItem::fromJson(Json::array()), RecordReadError);
  EXPECT_NO_THROW(ImageListItem::fromJson(good));
}

TEST(ImageListItemTest, MissingRecordsReadEmptyAndMissingValuesStayUnset) {
  const ImageListItem bare = ImageListItem::fromJson(Json{{"pid", "1700000000000"}, {"isHover", true}});
  EXPECT_EQ(bare.pid, "1700000000000");
  // Missing params and psConfig read as the records an empty object gives.
  EXPECT_EQ(bare.params, Params::fromJson(Json::object()));
  EXPECT_EQ(bare.psConfig, PSConfig::fromJson(Json::object()));
  // Empty folder and file name give an empty path.
  EXPECT_EQ(bare.aiImg(), "");
  EXPECT_TRUE(bare.hovered());

  // A record stored without a hover flag reads as not hovered and writes the flag back as null.
  const ImageListItem noHover = ImageListItem::fromJson(Json{{"pid", "p"}});
  EXPECT_FALSE(noHover.isHover.has_value());
  EXPECT_FALSE(noHover.hovered());
  EXPECT_TRUE(noHover.toJson().at("isHover").is_null());
  // A missing or null pid stays a null string, not merely an empty one.
  EXPECT_TRUE(ImageListItem::fromJson(Json::object()).pid.isNull());
  EXPECT_TRUE(ImageListItem::fromJson(Json{{"pid", nullptr}}).pid.isNull());
}

TEST(ImageListItemTest, AiImgJoinsTheFolderAndTheFileName) {
  ImageListItem item;
  item.pid = QStringLiteral("1700000000123");
  item.params.output_folder = QStringLiteral("/data/export/1700000000123/");
  item.params.ai_file_name = QStringLiteral("ai.png");
  // The folder already ends in a slash, and the result holds exactly one separator before the file
  // name.
  EXPECT_EQ(item.aiImg(), "/data/export/1700000000123/ai.png");
  // The pid is the last folder of that path.
  const QStringList parts = item.aiImg().split(QLatin1Char('/'), Qt::SkipEmptyParts);
  // The second-to-last path part is the pid folder.
  EXPECT_EQ(QString::fromStdString(item.toJson().at("pid").get<std::string>()), parts.at(parts.size() - 2));
}

}  // namespace
