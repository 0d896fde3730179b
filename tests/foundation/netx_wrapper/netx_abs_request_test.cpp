/*
 * Tests NetXAbsRequest through ServiceRequest, a minimal subclass whose path, authority and scheme
 * each case can set. It checks the request's defaults, how url() joins the URL parts, and how
 * addParam stores values as texts in insertion order. It then tests netx_body: how params are
 * encoded by content type, which content types count as JSON, and the limits its parser sets on
 * nesting depth and value count. Finally it checks the text form of NetXResponse.
 */
#include <gtest/gtest.h>

#include "foundation/netx_wrapper/netx_abs_request.h"
#include "foundation/netx_wrapper/netx_body.h"
#include "foundation/netx_wrapper/netx_response.h"

using namespace netx_wrapper;

namespace {
// Fixes the method to POST and exposes the three URL parts as plain fields, so each case can set
// them directly.
class ServiceRequest : public NetXAbsRequest {
 public:
  HttpMethod httpMethod() const override { return HttpMethod::POST; }
  QString path() const override { return pathText; }
  QString authority() const override { return authorityText; }
  bool https() const override { return isHttps; }

  QString pathText;
  QString authorityText = QStringLiteral("api.example.com");
  bool isHttps = true;
};
}  // namespace

TEST(NetXAbsRequestTest, StartsWithTheDocumentedDefaults) {
  ServiceRequest request;
  // The connect, send and receive timeouts all start at 5000 ms.
  EXPECT_EQ(request.unusedConnectTimeoutMs, 5000);
  EXPECT_EQ(request.sendTimeoutMs, 5000);
  EXPECT_EQ(request.receiveTimeoutMs, 5000);
  // With a form content type by default, params are sent as a form body unless the content type is
  // changed.
  EXPECT_EQ(request.contentType, "application/x-www-form-urlencoded");
  EXPECT_TRUE(request.isLogResponse);
  EXPECT_FALSE(request.isAbsoluteUrl);
  EXPECT_TRUE(request.isCommonParams);
  EXPECT_EQ(request.cancelToken, nullptr);
  EXPECT_EQ(request.params, Json::object());
  // The bounds on a whole call: tests set their own, so these are the ones the product runs with.
  EXPECT_EQ(request.totalTimeoutMs, 30000);
  EXPECT_EQ(request.minAnswerBytesPerSecond, 8 * 1024);
  EXPECT_EQ(request.answerRateGraceMs, 10000);
  EXPECT_FALSE(request.isPublicFile);
}

TEST(NetXAbsRequestTest, UrlJoinsSchemeAuthorityAndAnEncodedPath) {
  struct Case {
    QString path;
    QString authority;
    bool https;
    bool absolute;
    QString expected;
  };
  // A missing leading slash is added and an existing one is not doubled; https() picks the scheme;
  // an absolute URL returns the path as it is and ignores the authority.
  const std::vector<Case> cases = {
      {"lumetra/api/user/login", "api.example.com", true, false, "https://api.example.com/lumetra/api/user/login"},
      {"/already/slashed", "api.example.com", true, false, "https://api.example.com/already/slashed"},
      {"p", "127.0.0.1:7860", false, false, "http://127.0.0.1:7860/p"},
      // Characters a path may not hold are encoded, so they cannot start a query or fragment.
      {"a b/中?x=1#f%", "h", true, false, "https://h/a%20b/%E4%B8%AD%3Fx=1%23f%25"},
      {"http://host:1/whole?q=1", "ignored", true, true, "http://host:1/whole?q=1"},
  };
  for (const auto& c : cases) {
    ServiceRequest request;
    request.pathText = c.path;
    request.authorityText = c.authority;
    request.isHttps = c.https;
    request.isAbsoluteUrl = c.absolute;
    // The path is streamed on failure, so the failing case can be identified.
    EXPECT_EQ(request.url(), c.expected) << c.path.toStdString();
  }
}

TEST(NetXAbsRequestTest, AddParamStoresTextsAndChains) {
  ServiceRequest request;
  // Every value is stored as text: 9007199254740993 is past 2^53 yet stays exact, and 12.0 keeps
  // its ".0". Each addParam returns the request, which is what allows chaining.
  request.addParam("n", 42).addParam("big", qint64(9007199254740993)).addParam("neg", -3);
  request.addParam("yes", true).addParam("no", false).addParam("real", 12.5).addParam("whole", 12.0);
  // Adding "n" again replaces 42 with "7", but "n" stays first in the dump.
  request.addParam("s", "text").addParam("n", 7);  // a repeated key keeps its place
  EXPECT_EQ(request.params.dump(),
            R"({"n":"7","big":"9007199254740993","neg":"-3","yes":"true","no":"false","real":"12.5",)"
            R"("whole":"12.0","s":"text"})");
}

TEST(NetXBodyTest, EncodesFormAndJsonBodiesByContentType) {
  const Json params = Json::parse(R"({"a b":"x&y=z","中":"文","n":3,"r":2.0,"t":true,"l":[1,"x"]})");
  // Keys and values are percent-encoded, including space, '&' and '=', so a value cannot split
  // into extra pairs. Numbers and booleans are written as their JSON text, and the array as its
  // encoded JSON text. A JSON content type sends params.dump() unchanged; any other type sends a
  // string value raw.
  EXPECT_EQ(netx_body::encode(params, "application/x-www-form-urlencoded"),
            "a%20b=x%26y%3Dz&%E4%B8%AD=%E6%96%87&n=3&r=2.0&t=true&l=%5B1%2C%22x%22%5D");
  EXPECT_EQ(netx_body::encode(params, "application/json; charset=utf-8"), QByteArray::fromStdString(params.dump()));
  EXPECT_EQ(netx_body::encode(Json("raw=text"), "text/plain"), "raw=text");
}

TEST(NetXBodyTest, RecognisesJsonContentTypes) {
  // The check ignores case and the parameters after ';', and it accepts a +json suffix. Only the
  // type before ';' counts, so text/html with json in a parameter is rejected, and an empty type
  // is rejected as well.
  EXPECT_TRUE(netx_body::isJsonContentType("application/json"));
  EXPECT_TRUE(netx_body::isJsonContentType("Application/JSON; charset=UTF-8"));
  EXPECT_TRUE(netx_body::isJsonContentType("application/problem+json"));
  EXPECT_FALSE(netx_body::isJsonContentType("text/plain"));
  EXPECT_FALSE(netx_body::isJsonContentType("text/html; note=application/json"));
  EXPECT_FALSE(netx_body::isJsonContentType(""));
}

TEST(NetXBodyTest, RefusesJsonNestedBeyondTheLimit) {
  // Fifty levels past kMaxJsonDepth fail and fill in the error; 100 levels parse; a truncated
  // object fails even without an error pointer.
  const int depth = netx_body::kMaxJsonDepth + 50;
  const QByteArray deep = QByteArray(depth, '[') + QByteArray(depth, ']');
  QString error;
  EXPECT_FALSE(netx_body::parseJson(deep, &error).has_value());
  EXPECT_FALSE(error.isEmpty());
  EXPECT_TRUE(netx_body::parseJson(QByteArray(100, '[') + QByteArray(100, ']')).has_value());
  EXPECT_FALSE(netx_body::parseJson("{\"a\":").has_value());
}

// A page of 50,000 prompt words is a real answer of about 250,000 values; only beyond a million is an
// answer refused.
TEST(NetXBodyTest, AcceptsAPageOfFiftyThousandWordsAndRefusesAMillionValues) {
  QByteArray page = R"({"code":1,"data":{"list":[)";
  for (int i = 0; i < 50'000; ++i) {
    if (i > 0) page += ',';
    page += QStringLiteral(R"({"id":%1,"name":"word %1","en":"w%1","type":3})").arg(i).toUtf8();
  }
  page += "]}}";
  const std::optional<Json> parsed = netx_body::parseJson(page);
  ASSERT_TRUE(parsed.has_value());
  EXPECT_EQ((*parsed)["data"]["list"].size(), 50'000u);

  QByteArray tooMany = "[";
  // i runs from 0 through kMaxJsonValues inclusive, so the array holds kMaxJsonValues plus one
  // zeros, which is past the limit.
  for (std::size_t i = 0; i <= netx_body::kMaxJsonValues; ++i) tooMany += i > 0 ? ",0" : "0";
  tooMany += "]";
  QString error;
  EXPECT_FALSE(netx_body::parseJson(tooMany, &error).has_value());
  EXPECT_FALSE(error.isEmpty());
}

TEST(NetXResponseTest, TextFormIsJsonForMapsAndTheTextOtherwise) {
  const NetXResponse<Json> map{Json::parse(R"({"a":1,"b":"x"})"), 200};
  const NetXResponse<Json> text{Json("plain"), 200};
  const NetXResponse<QString> typedText{QString("plain"), 200};
  // An object gives its compact dump; a JSON string gives its text without quotes; a
  // default-constructed response gives "null".
  EXPECT_EQ(map.toString(), R"({"a":1,"b":"x"})");
  EXPECT_EQ(text.toString(), "plain");
  EXPECT_EQ(typedText.toString(), "plain");
  EXPECT_EQ(NetXResponse<Json>{}.toString(), "null");
}
