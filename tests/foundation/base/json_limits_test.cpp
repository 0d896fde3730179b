/*
 * Tests parseJsonWithLimits. It parses JSON text under caps on depth, members per object, elements
 * per array, total values and bytes. When a cap is passed or the text is not JSON, it gives an
 * empty optional and an error text. Texts it accepts must match what Json::parse builds, key order
 * included. The same checks run for QString and QByteArray input, and through the
 * parseJsonOrDiscarded and parseJsonOrThrow wrappers.
 */
#include <string>

#include <gtest/gtest.h>

#include "foundation/base/json_limits.h"

using base::JsonLimits;
using base::parseJsonWithLimits;

namespace {
// Builds {"k0":0,"k1":1,...}; count 2 gives {"k0":0,"k1":1} and count 0 gives {}. The ternary
// keeps the comma off the first key.
std::string objectWithKeys(int count) {
  std::string text = "{";
  for (int i = 0; i < count; ++i) text += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":" + std::to_string(i);
  return text + "}";
}

// nested(3) is "[[[]]]": three array levels and no scalar, so only the depth cap can refuse it.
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
  // Small caps put each boundary within reach of short texts: depth 3, 4 members, 5 elements.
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
  // {"a":{"b":[{}]}} nests object, object, array, object, which is four levels. The repeated-key
  // text has five pairs but only four distinct keys. Six empty containers count as six elements.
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
    // The error text is filled in for refused cases, and only those cases check it.
    const auto parsed = parseJsonWithLimits(c.text, small, &error);
    EXPECT_EQ(parsed.has_value(), c.accepted);
    if (!c.accepted) {
      EXPECT_TRUE(error.contains(QString::fromUtf8(c.errorPart))) << error.toStdString();
    }
  }
}

TEST(JsonLimitsTest, ManyKeysAreRefusedAtTheDefaultCapAndParseWithinALargerOne) {
  // This many keys passes the default member cap, so default limits must refuse this otherwise
  // valid text.
  const std::string text = objectWithKeys(150'000);
  QString error;
  // {} passes default-constructed JsonLimits.
  EXPECT_FALSE(parseJsonWithLimits(text, {}, &error).has_value());
  EXPECT_TRUE(error.contains(QStringLiteral("more than %1 members").arg(JsonLimits::kDefaultMaxMembersPerObject)))
      << error.toStdString();

  JsonLimits generous;
  generous.maxMembersPerObject = 200'000;
  // The total-value cap is raised too, so the member cap is the only limit under test here.
  generous.maxValues = 200'000;
  const auto parsed = parseJsonWithLimits(text, generous);
  ASSERT_TRUE(parsed.has_value());
  EXPECT_EQ(parsed->size(), 150'000u);
  // Checks that the first key stays first and the last key keeps its value after a large parse.
  EXPECT_EQ(parsed->begin().key(), "k0");
  EXPECT_EQ((*parsed)["k149999"], 149'999);
}

// What a parse costs is bounded by its values and its size, however they are spread: a member or
// element cap alone lets a message hold any number of small objects or lists.
TEST(JsonLimitsTest, ValuesAndSizeAreCappedAcrossTheWholeText) {
  JsonLimits small;
  small.maxValues = 10;
  small.maxBytes = 40;
  struct Case {
    const char* name;
    std::string text;
    bool accepted;
    const char* errorPart;
  };
  // Each object and list here is small, so only the whole-text value count refuses them. The byte
  // cases are 38 x's plus two quotes, which makes 40 bytes and is accepted, and 39 x's, which
  // makes 41 and is refused.
  const Case cases[] = {
      {"ten values, the containers counted", R"({"a":[1,2],"b":{"c":3,"d":[4]}})", true, ""},
      {"eleven spread over small objects", R"([{"a":1},{"a":2},{"b":3},[4],[5]])", false, "more than 10 values"},
      {"eleven in small lists", "[[1,2],[3,4],[5,6],[7],[]]", false, "more than 10 values"},
      {"size at the limit", "\"" + std::string(38, 'x') + "\"", true, ""},
      {"one byte over", "\"" + std::string(39, 'x') + "\"", false, "41 bytes is over the limit of 40"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QString error;
    EXPECT_EQ(parseJsonWithLimits(c.text, small, &error).has_value(), c.accepted);
    if (!c.accepted) {
      EXPECT_TRUE(error.contains(QString::fromUtf8(c.errorPart))) << error.toStdString();
    }
  }
}

// Texts from files and messages arrive as bytes or as QString; readers that tolerated a bad text
// get a discarded value, readers that threw get JsonTextError with the reason.
TEST(JsonLimitsTest, EveryFormOfTheTextAndEveryFailureStyle) {
  // Non-ASCII keys and values check that the QString form and the UTF-8 byte form parse to the
  // same Json.
  const QString text = QStringLiteral(R"({"名":[1,"值"]})");
  const Json expected = Json{{"名", Json::array({1, "值"})}};
  EXPECT_EQ(parseJsonWithLimits(text), expected);
  EXPECT_EQ(parseJsonWithLimits(text.toUtf8()), expected);
  EXPECT_EQ(base::parseJsonOrDiscarded(text), expected);
  EXPECT_EQ(base::parseJsonOrThrow(text.toUtf8()), expected);

  // One key past the default cap: valid JSON refused only by a limit, tried alongside a cut-off
  // text that is not JSON at all.
  const std::string many = objectWithKeys(int(JsonLimits::kDefaultMaxMembersPerObject) + 1);
  for (const std::string& bad : {std::string("{\"a\":"), many}) {
    // Only the first 20 characters are traced, which keeps the trace short for the long text.
    SCOPED_TRACE(bad.substr(0, 20));
    EXPECT_TRUE(base::parseJsonOrDiscarded(bad).is_discarded());
    EXPECT_TRUE(base::parseJsonOrDiscarded(QByteArray::fromStdString(bad)).is_discarded());
    EXPECT_THROW(base::parseJsonOrThrow(bad), base::JsonTextError);
  }
  try {
    base::parseJsonOrThrow(many);
  } catch (const base::JsonTextError& e) {
    // The reason given by JsonTextError names the member cap that was passed.
    EXPECT_NE(std::string(e.what()).find("members"), std::string::npos) << e.what();
  }
}
