/*
 * Tests number text and conversion in base/json. dartNumText writes integers bare and reals always
 * with a fraction, and uses exponent form for very large and very small magnitudes. parseIntText
 * and parseDoubleText trim spaces and reject partial or badly formed text. The safe_convert
 * accessors read a key of a Json map and convert across kinds. A missing key, a null, a non-map or
 * a value that won't convert gives a default. Json keeps keys in the order they were inserted.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "foundation/base/json.h"

using namespace safe_convert;

// Json(12) and Json(12.0) print differently, so the integer or real kind comes from the Json value
// and not from the number.
TEST(DartNumText, WritesIntegersPlainAndRealsWithAFraction) {
  struct Case {
    Json value;
    const char* text;
  } cases[] = {
      {Json(12), "12"},
      {Json(12.0), "12.0"},
      {Json(0.1), "0.1"},
      {Json(-3), "-3"},
      {Json(512.0), "512.0"},
      {Json(1.5), "1.5"},
      {Json(1e21), "1e+21"},
      {Json(1e-7), "1e-7"},
      {Json(0.000001), "0.000001"},
      {Json(123456789.125), "123456789.125"},
      {Json(-0.5), "-0.5"},
      {Json(0.0), "0.0"},
      {Json(1e20), "100000000000000000000.0"},
      {Json(2.5e-3), "0.0025"},
  };
  for (const auto& c : cases) EXPECT_EQ(base::dartNumText(c.value), QString::fromUtf8(c.text)) << c.value.dump();
  // NaN and infinities are written as words instead of digits.
  EXPECT_EQ(base::dartNumText(std::numeric_limits<double>::quiet_NaN()), "NaN");
  EXPECT_EQ(base::dartNumText(-std::numeric_limits<double>::infinity()), "-Infinity");
}

TEST(NumberParsing, FollowsTheProductRules) {
  EXPECT_EQ(base::parseIntText(" 12 "), 12);
  EXPECT_EQ(base::parseIntText("-7"), -7);
  // The hex prefix is accepted for integers, but parseDoubleText rejects "0x10".
  EXPECT_EQ(base::parseIntText("0x1F"), 31);
  EXPECT_FALSE(base::parseIntText("12.0"));
  EXPECT_FALSE(base::parseIntText(""));
  EXPECT_FALSE(base::parseIntText("1 2"));
  // Twenty nines is beyond the int64 range, so parsing fails instead of giving a value.
  EXPECT_FALSE(base::parseIntText("99999999999999999999"));
  EXPECT_EQ(base::parseDoubleText("12.9"), 12.9);
  EXPECT_EQ(base::parseDoubleText("1e3"), 1000.0);
  EXPECT_EQ(base::parseDoubleText(".5"), 0.5);
  EXPECT_FALSE(base::parseDoubleText("abc"));
  EXPECT_FALSE(base::parseDoubleText("0x10"));
  // An overflowing real gives infinity instead of failing, unlike integer overflow.
  EXPECT_TRUE(std::isinf(*base::parseDoubleText("1e999")));
}

TEST(SafeConvert, ConvertsBetweenKindsAsTheTableSays) {
  const Json m = Json::parse(R"({"s":"12.9","f":12.9,"t":true,"abc":"abc","i":3,"b":false,"n":null,
    "neg":-12.9,"strTrue":"TRUE","one":"1","l":[1,2],"o":{"k":1},"zero":0.0,"big":1e30})");
  // Strings and reals truncate toward zero: "12.9" gives 12 and -12.9 gives -12.
  EXPECT_EQ(asInt(m, "s"), 12);
  EXPECT_EQ(asInt(m, "f"), 12);
  EXPECT_EQ(asInt(m, "neg"), -12);
  EXPECT_EQ(asInt(m, "t"), 1);
  EXPECT_EQ(asInt(m, "abc"), 0);
  // 1e30 saturates at the int64 maximum.
  EXPECT_EQ(asInt(m, "big"), std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(asString(m, "i"), "3");
  EXPECT_EQ(asString(m, "b"), "false");
  EXPECT_EQ(asString(m, "f"), "12.9");
  // A list has no string form, so it gives the empty string.
  EXPECT_EQ(asString(m, "l"), "");
  EXPECT_DOUBLE_EQ(asDouble(m, "i"), 3.0);
  EXPECT_DOUBLE_EQ(asDouble(m, "s"), 12.9);
  EXPECT_DOUBLE_EQ(asDouble(m, "t"), 1.0);
  EXPECT_DOUBLE_EQ(asDouble(m, "abc"), 0.0);
  // The strings "TRUE" and "1" read as true and "abc" as false. Numbers read as true when nonzero,
  // so 3 is true and 0.0 is false.
  EXPECT_TRUE(asBool(m, "strTrue"));
  EXPECT_TRUE(asBool(m, "one"));
  EXPECT_TRUE(asBool(m, "i"));
  EXPECT_FALSE(asBool(m, "zero"));
  EXPECT_FALSE(asBool(m, "abc"));
  EXPECT_EQ(asList(m, "l").size(), 2u);
  EXPECT_EQ(asMap(m, "o")["k"], 1);
}

TEST(SafeConvert, MissingMapKeyNullOrWrongKindGiveDefaults) {
  const Json notAMap = Json::array({1, 2});
  const Json m = Json::parse(R"({"n":null,"l":[1],"o":{}})");
  // A non-map gives the same defaults for every key as a map with a null or missing key.
  for (const Json* j : {&notAMap, &m}) {
    EXPECT_EQ(asString(*j, "n"), "");
    EXPECT_EQ(asInt(*j, "missing"), 0);
    EXPECT_EQ(asDouble(*j, "n"), 0.0);
    EXPECT_FALSE(asBool(*j, "n"));
  }
  // A value of the wrong kind gives an empty container of the requested kind, so callers can
  // iterate without checking.
  EXPECT_TRUE(asList(m, "o").is_array());
  EXPECT_TRUE(asList(m, "o").empty());
  EXPECT_TRUE(asMap(m, "l").is_object());
  EXPECT_TRUE(asMap(Json(), "x").empty());
}

TEST(OrderedJson, KeepsKeysInInsertionOrder) {
  Json j;
  j["zeta"] = 1;
  j["alpha"] = 2.0;
  // "zeta" stays ahead of "alpha", and 2.0 keeps its fraction when dumped.
  EXPECT_EQ(j.dump(), R"({"zeta":1,"alpha":2.0})");
}
