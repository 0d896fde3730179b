/*
 * Tests that requests sent through NetXHttpClient to a local fake server leave info-level lines in
 * the shared console log, and that secrets and large base64 values are reduced in those lines
 * while the data sent and received stays whole. SetUp switches platform output off, enables the
 * console storage and starts the server. Each test then routes replies, sends requests with
 * runToCompletion, and compares either netLines(), which strips the tag, or wholeLog(), which
 * keeps it. The NetXLogTextTest cases call netx_log's redaction and trimming helpers directly,
 * with no server.
 */
#include <gtest/gtest.h>

#include "foundation/base/window_scope.h"
#include "foundation/netx_wrapper/netx_http_client.h"
#include "netx_test_support.h"
#include "testing/fake_http/fake_http_server.h"

using namespace netx_wrapper;
using namespace netx_test;
using fake_http::FakeHttpServer;
using fake_http::FakeReply;

namespace {
class NetXLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LogX::setPlatformOutput(false);
    // The storage must be enabled before the first send, or the request lines would be lost before
    // any assertion reads them.
    log_wrapper::ConsoleStorage::shared().enabled = true;
    server.start();
  }

  // Every console line, tag included, so a secret in any line is caught.
  QString wholeLog() const {
    QStringList all;
    for (const auto& item : log_wrapper::ConsoleStorage::shared().logs()) all << item.message;
    return all.join('\n');
  }

  // Members are built in declaration order, so the window scope exists before the server and
  // client and is destroyed after them.
  base::WindowScope scope;
  FakeHttpServer server;
  NetXHttpClient client;
};
}  // namespace

TEST_F(NetXLogTest, LogsEachStepWithTheNetTagAtInfoLevel) {
  server.route("GET", "/g", FakeReply::json({{"a", 1}}));
  server.route("POST", "/p", FakeReply::text("done"));
  auto postRequest = post(server.url("/p"));
  // The log renders these as x=1&y=a b, so the space in a form value appears unencoded in the
  // line.
  postRequest->addParam("x", 1).addParam("y", "a b");

  // The two sends run one after the other, so the four expected lines alternate request, answer,
  // request, answer.
  base::runToCompletion(client.send<Json>(get(server.url("/g"))));
  base::runToCompletion(client.send<Json>(postRequest));

  const QStringList expected = {
      "get req url = " + server.url("/g"),
      "ok url = " + server.url("/g") + " | resp = {\"a\":1}",
      "post req url = " + server.url("/p") + " | params = x=1&y=a b",
      "ok url = " + server.url("/p") + " | resp = done",
  };
  EXPECT_EQ(netLines(), expected);
  // Every console line is checked, not only net lines, so any other logger writing at another
  // level or without the tag fails this test.
  for (const auto& item : log_wrapper::ConsoleStorage::shared().logs()) {
    EXPECT_EQ(item.type, log_wrapper::LogItemType::info);
    EXPECT_TRUE(item.message.startsWith("【zr-qt-net】 >>> ")) << item.message.toStdString();
  }
}

TEST_F(NetXLogTest, WithoutTheLogResponseFlagNoAnswerIsLogged) {
  server.route("GET", "/big", FakeReply::text("large body"));
  auto request = get(server.url("/big"));
  // Only the answer line is dropped; the request line is still written.
  request->isLogResponse = false;
  base::runToCompletion(client.send<QString>(request));
  EXPECT_EQ(netLines(), QStringList{"get req url = " + server.url("/big")});
}

TEST_F(NetXLogTest, PasswordsAndTokensNeverReachTheLog) {
  const Json answer = Json::parse(R"({"code":1,"data":{"token":"SECRET-A","user":{"name":"n","password":"SECRET-B"},
                                      "list":[{"token":{"deep":"SECRET-C"}}]}})");
  server.route("POST", "/login", FakeReply::json(answer));
  // The account service answers JSON as plain text; that text is redacted as well.
  server.route("POST", "/text", FakeReply::text(R"({"token":"SECRET-D","n":1})"));
  server.route("GET", "/q", FakeReply::text("ok"));

  auto login = post(server.url("/login"));
  login->addParam("user", "u").addParam("password", "SECRET-1").addParam("token", "SECRET-2");
  // A nested object inside a form parameter is redacted key by key: token and password are
  // blanked, while keep survives.
  login->params["profile"] = Json::parse(R"({"token":"SECRET-3","items":[{"password":"SECRET-4","keep":"k"}]})");
  const auto response = base::runToCompletion(client.send<Json>(login));

  auto asText = std::make_shared<UrlRequest>(HttpMethod::POST, server.url("/text"));
  asText->contentType = "application/json";
  asText->params = Json::parse(R"({"wrapped":{"password":"SECRET-5"}})");
  base::runToCompletion(client.send<Json>(asText));

  base::runToCompletion(client.send<Json>(get(server.url("/q?token=SECRET-6&v=2&password=SECRET-7"))));

  auto formText = post(server.url("/text"));
  formText->params = "a=1&password=SECRET-8&token=SECRET-9";
  base::runToCompletion(client.send<Json>(formText));

  // No route exists for /nowhere, so the send fails and the exception's message must also have the
  // token removed.
  const auto failure = failureOf(client.send<Json>(get(server.url("/nowhere?token=SECRET-10"))));
  ASSERT_TRUE(failure.has_value());
  EXPECT_FALSE(failure->message().contains("SECRET")) << failure->message().toStdString();

  // Redaction applies only to logged copies: the parsed answer and the form value the server
  // received keep their secrets.
  EXPECT_EQ(*response.data, answer);  // the answer itself is untouched
  EXPECT_EQ(server.requestsTo("/login").first().formValue("password"), "SECRET-1");
  EXPECT_FALSE(wholeLog().contains("SECRET")) << wholeLog().toStdString();

  const QStringList lines = netLines();
  // Top-level password and token parameters vanish from the line entirely, while secret keys
  // nested in profile stay present with empty values.
  EXPECT_TRUE(lines.contains("post req url = " + server.url("/login") +
                             R"( | params = user=u&profile={"token":"","items":[{"password":"","keep":"k"}]})"));
  // A token whose value is an object, as in list, is blanked as a whole rather than searched
  // inside.
  EXPECT_TRUE(lines.contains(
      "ok url = " + server.url("/login") +
      R"( | resp = {"code":1,"data":{"token":"","user":{"name":"n","password":""},"list":[{"token":""}]}})"));
  EXPECT_TRUE(lines.contains("ok url = " + server.url("/text") + R"( | resp = {"token":"","n":1})"));
  EXPECT_TRUE(lines.contains("get req url = " + server.url("/q?token=&v=2&password=")));
  EXPECT_TRUE(lines.contains("post req url = " + server.url("/text") + " | params = a=1&password=&token="));
}

// Only exact key names count: mytoken and tokens keep their values, token is blanked in the query
// and after '#', and a password in the URL's user info is blanked too.
TEST(NetXLogTextTest, RedactsQueryLikeTextOnlyForSecretKeys) {
  EXPECT_EQ(netx_log::redactQueryText("http://h/p?mytoken=a&token=b&tokens=c#token=d"),
            "http://h/p?mytoken=a&token=&tokens=c#token=");
  EXPECT_EQ(netx_log::redactQueryText("password=x"), "password=");
  EXPECT_EQ(netx_log::redactQueryText("https://user:pw@host/p"), "https://user:@host/p");
  // Text that does not parse as JSON comes back unchanged.
  EXPECT_EQ(netx_log::redactText("not json {"), "not json {");
}

// A picture travels as megabytes of base64: the peer gets and gives it whole, the log keeps its start
// and its length, in a request's parameters (top level and nested) and in a logged answer.
TEST_F(NetXLogTest, PicturesInBase64ReachTheLogAsTheirStart) {
  // 1 MiB of 'A' encodes to 4 × ceil(1048576 / 3) = 1398104 base64 characters, far over the 256
  // kept in the log.
  const std::string picture = QByteArray(1 << 20, 'A').toBase64().toStdString();
  const Json answer = {{"images", Json::array({picture})}, {"token", "SECRET-1"}};
  server.route("POST", "/gen", FakeReply::json(answer));
  auto request = post(server.url("/gen"));
  request->contentType = "application/json";
  request->params = Json{{"init", picture}, {"units", Json::array({Json{{"image", picture}, {"w", 1}}})}};

  // The longer 20000 ms timeout covers megabytes travelling both ways.
  const auto response = base::runToCompletion(client.send<Json>(request), 20000);

  EXPECT_EQ(*response.data, answer);
  const Json sent = Json::parse(server.requestsTo("/gen").first().body.toStdString());
  EXPECT_EQ(sent["init"], picture);
  EXPECT_EQ(sent["units"][0]["image"], picture);
  // The expected cut is the first 256 characters plus the total length, here 1398104 bytes.
  const QString cut = QString::fromStdString(picture.substr(0, 256)) +
                      QStringLiteral("…(%1 bytes)").arg(qulonglong(picture.size()));
  const QStringList lines = netLines();
  ASSERT_EQ(lines.size(), 2) << wholeLog().toStdString();
  // The top-level init parameter is logged form-style, while the nested image stays inside JSON
  // text; both are cut the same way.
  EXPECT_EQ(lines[0], "post req url = " + server.url("/gen") + " | params = init=" + cut + R"(&units=[{"image":")" +
                          cut + R"(","w":1}])");
  EXPECT_EQ(lines[1], "ok url = " + server.url("/gen") + R"( | resp = {"images":[")" + cut + R"("],"token":""})");
}

// The text is 255 + 3 + 100 = 358 bytes; a 256-byte cut would split the character, so only the 255
// 'a' bytes are kept. short is under the limit and stays whole, and password is blanked whatever
// its length.
TEST(NetXLogTextTest, LongTextsAreCutOnACharacterBoundary) {
  // 255 ASCII bytes, then a three-byte character that straddles the cut.
  const std::string text = std::string(255, 'a') + "猫" + std::string(100, 'b');
  const Json logged = netx_log::forLog(Json{{"t", text}, {"short", "猫"}, {"password", text}});
  EXPECT_EQ(logged["t"], std::string(255, 'a') + "…(358 bytes)");
  EXPECT_EQ(logged["short"], "猫");
  EXPECT_EQ(logged["password"], "");
}
