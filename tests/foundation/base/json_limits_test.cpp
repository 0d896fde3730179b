#include <string>

#include <gtest/gtest.h>

#include "foundation/base/json_limits.h"

using base::JsonLimits;
using base::parseJsonWithLimits;

namespace {
std::string objectWithKeys(int count) {
  std::string text = "{";
  for (int i = 0; i < count; ++i) text += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":" + std::to_string(i);
  return text + "}";
}

std::string nested(int levels) { return std::string(levels, '[') + std::string(levels, ']'); }
}  // namespace

TEST(JsonLimitsTest, BuildsWhatTheLibraryBuilds) {
  const std::string texts[] = {
      R"({"z":1,"a":[1,2.5,-3,18446744073709551615,"x",null,true,false,{}],"m":{"名":"值","e":[]}})",
      R"({"a":1,"b":2,"a":3})",  // a repeated key keeps its first place and takes the last value
      R"("just a text")",
      "42",
      R"([[{"x":[{"y":null}]}]])",
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    const auto parsed = parseJsonWithLimits(text);
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(*parsed, Json::parse(text));
    EXPECT_EQ(parsed->dump(), Json::parse(text).dump());  // key order too
  }
}

TEST(JsonLimitsTest, RefusesTextBeyondALimitOrNotJson) {
  JsonLimits small;
  small.maxDepth = 3;
  small.maxMembersPerObject = 4;
  small.maxElementsPerArray = 5;
  struct Case {
    const char* name;
    std::string text;
    bool accepted;
    const char* errorPart;
  };
  const Case cases[] = {
      {"depth at the limit", nested(3), true, ""},
      {"one level deeper", nested(4), false, "deeper than 3"},
      {"objects count as levels", R"({"a":{"b":[{}]}})", false, "deeper than 3"},
      {"members at the limit", objectWithKeys(4), true, ""},
      {"one member more", objectWithKeys(5), false, "more than 4 members"},
      {"a repeated key is no new member", R"({"a":1,"b":2,"c":3,"d":4,"a":5})", true, ""},
      {"elements at the limit", "[1,2,3,4,5]", true, ""},
      {"one element more", "[1,2,3,4,5,6]", false, "more than 5 elements"},
      {"containers count as elements", "[[],{},[],{},[],{}]", false, "more than 5 elements"},
      {"cut off", R"({"a":)", false, "parse error"},
      {"trailing bytes", "[1] 2", false, "parse error"},
      {"empty", "", false, "parse error"},
      {"invalid UTF-8", "\"\xff\"", false, "parse error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QString error;
    const auto parsed = parseJsonWithLimits(c.text, small, &error);
    EXPECT_EQ(parsed.has_value(), c.accepted);
    if (!c.accepted) {
      EXPECT_TRUE(error.contains(QString::fromUtf8(c.errorPart))) << error.toStdString();
    }
  }
}

TEST(JsonLimitsTest, ManyKeysAreRefusedAtTheDefaultCapAndParseWithinALargerOne) {
  const std::string text = objectWithKeys(150'000);
  QString error;
  EXPECT_FALSE(parseJsonWithLimits(text, {}, &error).has_value());
  EXPECT_TRUE(error.contains("more than 10000 members")) << error.toStdString();

  JsonLimits generous;
  generous.maxMembersPerObject = 200'000;
  const auto parsed = parseJsonWithLimits(text, generous);
  ASSERT_TRUE(parsed.has_value());
  EXPECT_EQ(parsed->size(), 150'000u);
  EXPECT_EQ(parsed->begin().key(), "k0");
  EXPECT_EQ((*parsed)["k149999"], 149'999);
}
