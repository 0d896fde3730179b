/*
 * Tests NetXHttpClient::send against a local FakeHttpServer: how GET and POST requests are
 * encoded, how an answer is decoded as text, JSON or bytes, and how each kind of failure maps to
 * an error type and a code. Further tests cover the receive time-out, a cancel token shared by
 * several requests, the debug proxy switch, size and structure limits on answers, and large JSON
 * answers that finish decoding only while the event loop keeps running. Each call runs through
 * base::runToCompletion, or through failureOf where a failure is expected. The outgoing request is
 * then read back from the server's record.
 */
#include <functional>

#include <gtest/gtest.h>

#include "foundation/base/window_scope.h"
#include "foundation/netx_wrapper/network_access.h"
#include "foundation/netx_wrapper/netx_body.h"
#include "foundation/netx_wrapper/netx_http_client.h"
#include "netx_test_support.h"
#include "testing/fake_http/fake_http_server.h"

using namespace netx_wrapper;
using namespace netx_test;
using fake_http::FakeHttpServer;
using fake_http::FakeReply;

namespace {
class NetXHttpClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LogX::setPlatformOutput(false);
    log_wrapper::ConsoleStorage::shared().enabled = true;
    server.start();
  }
  // The debug switch is set on the class, not on one client, so it is turned off after each test
  // to keep it from reaching the next.
  void TearDown() override { NetXHttpClient::setDebugSwitch(false); }

  base::WindowScope scope;
  FakeHttpServer server;
  NetXHttpClient client;
};
}  // namespace

TEST_F(NetXHttpClientTest, GetSendsNoParamsAndDecodesAJsonAnswer) {
  const Json answer = Json::parse(R"({"code":1,"data":{"list":[1,2.5,"x"],"ok":true}})");
  server.route("GET", "/info", FakeReply::json(answer));
  auto request = get(server.url("/info"));
  // A GET drops its params: the server sees neither a query string nor a body.
  request->addParam("ignored", "1");
  request->headers["X-Trace"] = "t1";

  const auto response = base::runToCompletion(client.send<Json>(request));

  EXPECT_EQ(response.code, 200);
  ASSERT_TRUE(response.data.has_value());
  EXPECT_EQ(*response.data, answer);
  const auto received = server.lastRequest();
  EXPECT_EQ(received.method, "GET");
  EXPECT_TRUE(received.query.isEmpty());
  EXPECT_TRUE(received.body.isEmpty());
  EXPECT_EQ(received.header("X-Trace"), "t1");
  // The form content type goes out by default, even on a GET.
  EXPECT_EQ(received.header("Content-Type"), "application/x-www-form-urlencoded");
}

TEST_F(NetXHttpClientTest, DeliversTextAndBytesAsTheCallerAsks) {
  server.route("GET", "/text", FakeReply::text("hello 世界"));
  const QByteArray binary("\x89PNG\0\x01\xff", 7);
  server.route("GET", "/bin", FakeReply::bytes(binary, "image/png"));
  server.route("GET", "/empty", FakeReply::json(Json()).withHeader("Content-Length", "0"));

  EXPECT_EQ(base::runToCompletion(client.send<QString>(get(server.url("/text")))).data, QString("hello 世界"));
  // Plain text asked for as JSON comes back as a JSON string that holds the text.
  EXPECT_EQ(base::runToCompletion(client.send<Json>(get(server.url("/text")))).data, Json("hello 世界"));
  EXPECT_EQ(base::runToCompletion(client.send<QByteArray>(get(server.url("/bin")))).data, binary);
  const auto empty = base::runToCompletion(client.send<Json>(get(server.url("/empty"))));
  EXPECT_EQ(empty.code, 200);
  // A Content-Length of 0 gives status 200 with no data, not a parse failure.
  EXPECT_FALSE(empty.data.has_value());
}

TEST_F(NetXHttpClientTest, ABodyOfAnotherTypeIsATypeErrorNotATransportFailure) {
  server.route("GET", "/map", FakeReply::json({{"a", 1}}));
  // A JSON object asked for as a QString raises NetXTypeError out of runToCompletion.
  EXPECT_THROW(base::runToCompletion(client.send<QString>(get(server.url("/map")))), NetXTypeError);
}

TEST_F(NetXHttpClientTest, PostSendsParamsFormEncodedByDefault) {
  server.route("POST", "/form", FakeReply::json({{"code", 1}}));
  auto request = post(server.url("/form"));
  // The values hold characters that form encoding must escape (space, "&", "=", "+") and non-ASCII
  // text; the number and the bool arrive as "42" and "true".
  request->addParam("name", "a b&c=d+e").addParam("city", "上海").addParam("n", 42).addParam("ok", true);

  base::runToCompletion(client.send<Json>(request));

  const auto received = server.lastRequest();
  EXPECT_EQ(received.method, "POST");
  EXPECT_EQ(received.header("Content-Type"), "application/x-www-form-urlencoded");
  const QList<QPair<QString, QString>> expected = {
      {"name", "a b&c=d+e"}, {"city", "上海"}, {"n", "42"}, {"ok", "true"}};
  EXPECT_EQ(received.formFields(), expected);
}

TEST_F(NetXHttpClientTest, PostSendsJsonTextWhenTheContentTypeSaysJson) {
  server.route("POST", "/json", FakeReply::json({{"code", 1}}));
  auto request = post(server.url("/json"));
  // A content type naming JSON sends the params as JSON text instead of form fields; the charset
  // suffix goes out unchanged.
  request->contentType = "application/json; charset=utf-8";
  request->params = Json::parse(R"({"prompt":"cat","steps":20,"cfg":7.0,"flags":[true,false],"inner":{"k":"v"}})");

  base::runToCompletion(client.send<Json>(request));

  const auto received = server.lastRequest();
  EXPECT_EQ(received.header("Content-Type"), "application/json; charset=utf-8");
  EXPECT_EQ(received.json(), request->params);
  EXPECT_TRUE(received.body.contains("\"cfg\":7.0"));  // reals stay reals on the wire
}

TEST_F(NetXHttpClientTest, FailuresMapToTheirTypeAndCode) {
  FakeHttpServer stopped;
  // Starting and then stopping a server leaves a port that had a listener and now has none.
  const quint16 stoppedPort = stopped.start();
  stopped.stop();
  struct Case {
    const char* name;
    std::function<QString(FakeHttpServer&)> address;
    NetXErrorType type;
    int code;
  };
  // An error status stays the code under the incorrect type, and a body that does not parse gives
  // incorrect with -50000. Transport failures, a non-http scheme among them, give unknown with
  // -10000.
  const std::vector<Case> cases = {
      {"404", [](FakeHttpServer& s) { return s.url("/missing"); }, NetXErrorType::incorrect, 404},
      {"503 with a JSON body",
       [](FakeHttpServer& s) {
         // The address lambdas register their routes on the fixture's server as they are called,
         // so each route exists before its request is sent.
         s.route("*", "/busy", FakeReply::json({{"msg", "busy"}}, 503));
         return s.url("/busy");
       },
       NetXErrorType::incorrect, 503},
      {"JSON that does not parse",
       [](FakeHttpServer& s) {
         s.route("*", "/bad", FakeReply::text("{\"code\":1,", 200, "application/json"));
         return s.url("/bad");
       },
       NetXErrorType::incorrect, -50000},
      {"connection closed without an answer",
       [](FakeHttpServer& s) {
         s.route("*", "/drop", FakeReply::drop());
         return s.url("/drop");
       },
       NetXErrorType::unknown, -10000},
      {"refused connection",
       [](FakeHttpServer&) { return QString("http://127.0.0.1:%1/x").arg(FakeHttpServer::refusedPort()); },
       NetXErrorType::unknown, -10000},
      {"server that stopped listening",
       [stoppedPort](FakeHttpServer&) { return QString("http://127.0.0.1:%1/x").arg(stoppedPort); },
       NetXErrorType::unknown, -10000},
      {"a scheme other than http", [](FakeHttpServer&) { return QString("file:///etc/hostname"); },
       NetXErrorType::unknown, -10000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case is sent once as GET and once as POST, and both must give the same type and code.
    for (HttpMethod method : {HttpMethod::GET, HttpMethod::POST}) {
      auto request = std::make_shared<UrlRequest>(method, c.address(server));
      const auto failure = failureOf(client.send<Json>(request));
      ASSERT_TRUE(failure.has_value());
      EXPECT_EQ(failure->type(), c.type);
      EXPECT_EQ(failure->code(), c.code);
      EXPECT_FALSE(failure->message().isEmpty());
    }
  }
}

TEST_F(NetXHttpClientTest, AServerErrorIsRaisedAsItsOwnClass) {
  // No route serves "/missing", so the 404 is raised as NetXServerError.
  EXPECT_THROW(base::runToCompletion(client.send<Json>(get(server.url("/missing")))), NetXServerError);
}

TEST_F(NetXHttpClientTest, SilenceBeyondTheReceiveLimitIsATimeoutNeverACancel) {
  struct Case {
    const char* name;
    FakeReply reply;
    int code;
  };
  // Every case ends as a timeout: with no status the code is -40000, and after a received head it
  // stays 200.
  const std::vector<Case> cases = {
      {"no answer at all", FakeReply::stall(), -40000},
      {"answer later than the limit", FakeReply::json({{"late", true}}).after(3000), -40000},
      // The status had arrived, so it is the code.
      {"head, then silence", FakeReply::text(QByteArray(1000, 'x')).cutAfter(10, FakeReply::Kind::headThenStall), 200},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server.route("*", "/slow", c.reply);
    for (HttpMethod method : {HttpMethod::GET, HttpMethod::POST}) {
      auto request = std::make_shared<UrlRequest>(method, server.url("/slow"));
      // 200 ms is shorter than each case's silence: the stall never answers, the late reply waits
      // 3000, and the cut reply stops after 10 bytes.
      request->receiveTimeoutMs = 200;
      request->cancelToken = std::make_shared<NetXCancelToken>();  // present but never cancelled
      const auto failure = failureOf(client.send<Json>(request));
      ASSERT_TRUE(failure.has_value());
      EXPECT_EQ(failure->type(), NetXErrorType::timeout);
      EXPECT_EQ(failure->code(), c.code);
    }
  }
}

TEST_F(NetXHttpClientTest, AnAnswerWithinTheReceiveLimitIsDelivered) {
  server.route("GET", "/slowish", FakeReply::json({{"ok", true}}).after(50));
  auto request = get(server.url("/slowish"));
  request->receiveTimeoutMs = 4000;
  EXPECT_EQ(base::runToCompletion(client.send<Json>(request)).data, Json({{"ok", true}}));
}

TEST_F(NetXHttpClientTest, TheFirstTimeOutLimitsNothingAndTheOthersDo) {
  server.route("*", "/slowish", FakeReply::json({{"ok", true}}).after(150));
  for (HttpMethod method : {HttpMethod::GET, HttpMethod::POST}) {
    auto request = std::make_shared<UrlRequest>(method, server.url("/slowish"));
    // A 1 ms value here does not cut off an answer that takes 150 ms.
    request->unusedConnectTimeoutMs = 1;
    request->sendTimeoutMs = 4000;
    request->receiveTimeoutMs = 4000;
    EXPECT_EQ(base::runToCompletion(client.send<Json>(request)).data, Json({{"ok", true}}));

    // The receive time-out is the one that ends a slow answer, whatever the first one says.
    auto bounded = std::make_shared<UrlRequest>(method, server.url("/slowish"));
    bounded->unusedConnectTimeoutMs = 60000;
    bounded->sendTimeoutMs = 60000;
    // 50 ms is shorter than the 150 ms delay, so this call must time out.
    bounded->receiveTimeoutMs = 50;
    const auto failure = failureOf(client.send<Json>(bounded));
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->type(), NetXErrorType::timeout);
  }
}

TEST_F(NetXHttpClientTest, CancellingEndsEveryRequestCarryingTheTokenAsAnInterrupt) {
  server.route("*", "/stall", FakeReply::stall());
  auto token = std::make_shared<NetXCancelToken>();
  auto first = get(server.url("/stall"));
  auto second = post(server.url("/stall"));
  first->cancelToken = token;
  second->cancelToken = token;
  auto firstTask = client.send<Json>(first);
  auto secondTask = client.send<Json>(second);
  // Both requests must reach the server before the cancel, so a single cancel meets two requests
  // in flight.
  ASSERT_TRUE(server.waitForRequests(2));

  token->cancel();

  for (auto* task : {&firstTask, &secondTask}) {
    const auto failure = failureOf(std::move(*task));
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->type(), NetXErrorType::interrupt);
    EXPECT_EQ(failure->code(), -99999);
  }
  // The token stays cancelled, so sending the first request again raises NetXInterruptError.
  EXPECT_THROW(base::runToCompletion(client.send<Json>(first)), NetXInterruptError);
}

TEST_F(NetXHttpClientTest, ACancelledTokenSendsNothing) {
  auto request = post(server.url("/any"));
  request->cancelToken = std::make_shared<NetXCancelToken>();
  // The reason passed to cancel becomes the failure's message.
  request->cancelToken->cancel("user left");
  const auto failure = failureOf(client.send<Json>(request));
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(failure->type(), NetXErrorType::interrupt);
  EXPECT_EQ(failure->message(), "user left");
  base::runToCompletion(base::delay(50));
  EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(NetXHttpClientTest, ACancelAfterTheAnswerChangesNothing) {
  server.route("GET", "/ok", FakeReply::json({{"ok", 1}}));
  auto request = get(server.url("/ok"));
  request->cancelToken = std::make_shared<NetXCancelToken>();
  const auto response = base::runToCompletion(client.send<Json>(request));
  // A cancel after the answer has arrived leaves the finished response as it was.
  request->cancelToken->cancel();
  EXPECT_EQ(response.code, 200);
}

TEST_F(NetXHttpClientTest, ADownloadRequestThroughSendSendsNothing) {
  auto request = std::make_shared<UrlRequest>(HttpMethod::DOWNLOAD, server.url("/file"));
  // send does not fail on a DOWNLOAD request: it returns neither code nor data, sends nothing and
  // logs one line.
  const auto response = base::runToCompletion(client.send<Json>(request));
  EXPECT_FALSE(response.data.has_value());
  EXPECT_FALSE(response.code.has_value());
  base::runToCompletion(base::delay(50));
  EXPECT_TRUE(server.requests().isEmpty());
  EXPECT_EQ(netLines(), QStringList{"the client does not support this request method"});
}

TEST_F(NetXHttpClientTest, DebugSwitchSendsThroughTheWindowsProxyAddress) {
  FakeHttpServer proxy;
  proxy.start();
  server.route("GET", "/direct", FakeReply::text("direct"));
  proxy.route("*", "*", FakeReply::text("via proxy"));
  // The proxy address comes from a callback on NetworkAccess::current(), which here points at the
  // second fake server.
  NetworkAccess::current().setProxyAddressSource([&proxy] { return QString("127.0.0.1:%1").arg(proxy.port()); });

  EXPECT_EQ(base::runToCompletion(client.send<QString>(get(server.url("/direct")))).data, QString("direct"));
  EXPECT_TRUE(proxy.requests().isEmpty());

  NetXHttpClient::setDebugSwitch(true);
  EXPECT_EQ(base::runToCompletion(client.send<QString>(get(server.url("/direct")))).data, QString("via proxy"));
  ASSERT_EQ(proxy.requests().size(), 1);
  EXPECT_EQ(proxy.lastRequest().path, "/direct");
  // The server's count is still one, from the earlier direct call, so the switched request went
  // only to the proxy, which received the original path.
  EXPECT_EQ(server.requests().size(), 1);

  // An empty address means no proxy even with the switch on.
  NetworkAccess::current().setProxyAddressSource([] { return QString(); });
  EXPECT_EQ(base::runToCompletion(client.send<QString>(get(server.url("/direct")))).data, QString("direct"));
}

TEST_F(NetXHttpClientTest, EachCallStandsAloneWithoutCookies) {
  server.route("GET", "/set", FakeReply::text("set").withHeader("Set-Cookie", "sid=abc; Path=/"));
  server.route("GET", "/next", FakeReply::text("next"));
  base::runToCompletion(client.send<QString>(get(server.url("/set"))));
  base::runToCompletion(client.send<QString>(get(server.url("/next"))));
  // The cookie set by the first answer is not sent with the second request.
  EXPECT_TRUE(server.lastRequest().header("Cookie").isEmpty());
}

TEST_F(NetXHttpClientTest, TheClientMayBeDroppedWhileItsCallRuns) {
  server.route("GET", "/later", FakeReply::json({{"ok", true}}).after(50));
  auto transient = std::make_unique<NetXHttpClient>();
  auto task = transient->send<Json>(get(server.url("/later")));
  // The client is destroyed while its request waits out the delay, and the task still completes
  // with 200.
  transient.reset();
  EXPECT_EQ(base::runToCompletion(std::move(task)).code, 200);
}

TEST_F(NetXHttpClientTest, AnAnswerWithTooManyKeysIsABadAnswerNotAFrozenWindow) {
  // 150,000 keys in one object: the library's own parser needs tens of seconds for it.
  QByteArray many = "{";
  // For i = 0 no comma is added, and every later key gets one first, so the body is one valid
  // object with keys k0 to k149999.
  for (int i = 0; i < 150'000; ++i) many += (i ? ",\"k" : "\"k") + QByteArray::number(i) + "\":0";
  many += "}";
  // The body stays under the JSON size cap, so the failure comes from the member count and not
  // from the size.
  ASSERT_LT(many.size(), NetXAbsRequest::kMaxJsonAnswerBytes);
  server.route("GET", "/many", FakeReply::text(many, 200, "application/json"));

  const auto failure = failureOf(client.send<Json>(get(server.url("/many"))));

  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(failure->type(), NetXErrorType::incorrect);
  EXPECT_EQ(failure->code(), NetXServerError::kNoAnswerCode);
  EXPECT_TRUE(failure->message().contains("members")) << failure->message().toStdString();
}

TEST_F(NetXHttpClientTest, AnAnswerBeyondItsSizeCapIsABadAnswer) {
  // The body is 1024 bytes past the JSON cap, plus the object around it.
  const qint64 size = NetXAbsRequest::kMaxJsonAnswerBytes + 1024;
  const QByteArray big = "{\"image\":\"" + QByteArray(size, 'A') + "\"}";
  server.route("GET", "/big.json", FakeReply::text(big, 200, "application/json"));
  server.route("GET", "/big.txt", FakeReply::text(big));
  server.route("GET", "/error", FakeReply::text(big, 500, "application/json"));

  // Past the cap, JSON and plain text alike fail as incorrect when asked for as JSON, and the
  // message names the limit.
  for (const char* path : {"/big.json", "/big.txt"}) {
    SCOPED_TRACE(path);
    const auto failure = failureOf(client.send<Json>(get(server.url(path))));
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->type(), NetXErrorType::incorrect);
    EXPECT_EQ(failure->code(), NetXServerError::kNoAnswerCode);
    EXPECT_TRUE(failure->message().contains("larger than")) << failure->message().toStdString();
  }
  // An error status stays that status, whatever its body.
  const auto error = failureOf(client.send<Json>(get(server.url("/error"))));
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(error->code(), 500);

  // A caller expecting pictures raises its cap; bytes asked for as bytes have a cap of their own.
  auto pictures = get(server.url("/big.json"));
  // Raising maxJsonAnswerBytes to the picture cap lets the same body decode with its string whole.
  pictures->maxJsonAnswerBytes = NetXAbsRequest::kMaxPictureJsonAnswerBytes;
  pictures->isLogResponse = false;
  const auto answer = base::runToCompletion(client.send<Json>(pictures), 60000);
  ASSERT_TRUE(answer.data.has_value());
  EXPECT_EQ((*answer.data)["image"].get_ref<const std::string&>().size(), std::size_t(size));
  auto raw = get(server.url("/big.json"));
  raw->isLogResponse = false;
  // Asked for as QByteArray, the same body is not held to the JSON cap and arrives whole.
  EXPECT_EQ(base::runToCompletion(client.send<QByteArray>(raw), 60000).data->size(), big.size());
}

TEST_F(NetXHttpClientTest, BytesBeyondTheirCapAreABadAnswerHoweverTheyArrive) {
  const qint64 pictureCap = NetXAbsRequest::kMaxPictureAnswerBytes;
  const qint64 scriptCap = NetXAbsRequest::kMaxScriptAnswerBytes;
  struct Case {
    const char* what;
    FakeReply reply;
    qint64 cap;
  };
  // The cases exceed a byte cap in three ways: an answer that never ends, a Content-Length of four
  // times the cap on a body that stalls after 1024 bytes, and a script one byte over its cap.
  const Case cases[] = {
      {"endless picture", FakeReply::endless(), pictureCap},
      // Announces far more than it sends, then goes quiet: only the announced length can stop it early.
      {"lying length",
       FakeReply::bytes(QByteArray(1024, 'x'))
           .withHeader("Content-Length", QByteArray::number(pictureCap * 4))
           .cutAfter(1024, FakeReply::Kind::headThenStall),
       pictureCap},
      {"long script", FakeReply::bytes(QByteArray(scriptCap + 1, '/')), scriptCap},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A peer of its own: the aborted endless answer holds the client's connection to its host for a while.
    FakeHttpServer peer;
    peer.start();
    peer.route("GET", "/answer", c.reply);
    auto request = get(peer.url("/answer"));
    request->maxRawAnswerBytes = c.cap;
    request->isLogResponse = false;
    // A stalled answer would otherwise end as a time-out, never as the bad answer it is.
    request->receiveTimeoutMs = 15000;
    const auto failure = failureOf(client.send<QByteArray>(request));
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->type(), NetXErrorType::incorrect) << failure->message().toStdString();
    EXPECT_EQ(failure->code(), NetXServerError::kNoAnswerCode);
    // The failure message must contain the cap's own number.
    EXPECT_TRUE(failure->message().contains(QString::number(c.cap))) << failure->message().toStdString();
  }
  // Within the cap the bytes arrive whole.
  server.route("GET", "/script.jsx", FakeReply::bytes(QByteArray(scriptCap, '/')));
  auto script = get(server.url("/script.jsx"));
  script->maxRawAnswerBytes = scriptCap;
  script->isLogResponse = false;
  // Exactly scriptCap bytes is at the cap, not past it, so the body arrives whole.
  EXPECT_EQ(base::runToCompletion(client.send<QByteArray>(script), 20000).data->size(), scriptCap);
}

namespace {
// A list answer far over the size that is decoded in a worker, each entry carrying its place.
Json numberedList(int count) {
  Json list = Json::array();
  // Each entry carries its index in both fields, so a lost or reordered entry fails the
  // comparison. The token is the field the log must blank.
  for (int i = 0; i < count; ++i) list.push_back(Json{{"id", i}, {"name", "词 " + std::to_string(i)}});
  return Json{{"code", 1}, {"data", Json{{"list", std::move(list)}, {"token", "secret"}}}};
}

// Stores the response in the shared optional, which stays empty until the call completes; the
// shared pointer keeps it alive for whichever side finishes last.
QCoro::Task<void> sendInto(NetXHttpClient& client, std::shared_ptr<NetXAbsRequest> request,
                           std::shared_ptr<std::optional<NetXResponse<Json>>> out) {
  auto sending = client.send<Json>(std::move(request));
  *out = co_await std::move(sending);
}
}  // namespace

TEST_F(NetXHttpClientTest, ALargeAnswerIsDecodedWhileTheWindowGoesOnAndArrivesWholeAndInOrder) {
  const Json served = numberedList(20'000);
  server.route("GET", "/words", FakeReply::json(served));
  auto out = std::make_shared<std::optional<NetXResponse<Json>>>();
  WorkerPoolGate gate;

  // base::launch starts the coroutine without waiting, so the test goes on processing events while
  // the call runs.
  base::launch(sendInto(client, get(server.url("/words")), out), "large answer");
  // The answer is in and its reply let go, yet the call waits: its decoding is a worker's.
  ASSERT_TRUE(base::processEventsUntil([&] { return server.requests().size() == 1 && !hasLiveReply(); }, 20000));
  // Before gate.open() the call has not completed, although the server has already answered.
  EXPECT_FALSE(out->has_value());
  gate.open();
  ASSERT_TRUE(base::processEventsUntil([&] { return out->has_value(); }, 20000));

  ASSERT_TRUE((*out)->data.has_value());
  // The decoded answer equals the served one, all 20,000 entries in their order.
  EXPECT_EQ(*(*out)->data, served);
  EXPECT_EQ((*out)->code, 200);
  // The log line is the one a small answer gets: the whole body, its secrets blanked.
  Json logged = served;
  logged["data"]["token"] = "";
  EXPECT_EQ(netLines().last(),
            "ok url = " + server.url("/words") + " | resp = " + QString::fromStdString(logged.dump()));
}

TEST_F(NetXHttpClientTest, AWindowClosedWhileItsLargeAnswerIsDecodedLeavesNothingBehind) {
  const Json served = numberedList(5'000);
  server.route("GET", "/words", FakeReply::json(served));
  auto out = std::make_shared<std::optional<NetXResponse<Json>>>();
  WorkerPoolGate gate;
  {
    // The call runs inside a nested window scope, which ends before the gate opens.
    base::WindowScope window(7);
    base::launch(sendInto(client, get(server.url("/words")), out), "large answer");
    ASSERT_TRUE(base::processEventsUntil([&] { return server.requests().size() == 1 && !hasLiveReply(); }, 20000));
    EXPECT_FALSE(out->has_value());
  }  // the window goes with its network manager while the worker holds the body
  gate.open();
  ASSERT_TRUE(base::processEventsUntil([&] { return out->has_value(); }, 20000));
  ASSERT_TRUE((*out)->data.has_value());
  EXPECT_EQ(*(*out)->data, served);
}

TEST_F(NetXHttpClientTest, ALargeBrokenOrOverLimitAnswerFailsWithTheBoundedParsersReason) {
  // The 100 KiB of padding makes each broken body large.
  const QByteArray padding(100 * 1024, 'p');
  QByteArray manyValues = "[0";
  // The first zero plus kMaxJsonValues more gives one value past the limit; with a limit of 3 the
  // array would read [0,0,0,0].
  for (std::size_t i = 0; i < netx_body::kMaxJsonValues; ++i) manyValues += ",0";
  manyValues += "]";
  const struct {
    const char* what;
    QByteArray body;
    const char* reason;
  } cases[] = {
      {"cut short", "{\"pad\":\"" + padding + "\",\"list\":[1,2", "not JSON"},
      {"too deep", "{\"pad\":\"" + padding + "\",\"deep\":" + QByteArray(600, '[') + QByteArray(600, ']') + "}",
       "deeper than 512"},
      {"too many values", manyValues, "more than 1000000 values"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    server.route("GET", "/bad", FakeReply::text(c.body, 200, "application/json"));
    QString reason;
    // netx_body::parseJson is called directly first: it must reject the body and fill in reason.
    ASSERT_FALSE(netx_body::parseJson(c.body, &reason).has_value());

    const auto failure = failureOf(client.send<Json>(get(server.url("/bad"))));

    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->type(), NetXErrorType::incorrect);
    EXPECT_EQ(failure->code(), NetXServerError::kNoAnswerCode);
    // The client's message is a fixed prefix followed by exactly the reason the parser gave.
    EXPECT_EQ(failure->message(), "the answer is not valid JSON: " + reason);
    EXPECT_TRUE(reason.contains(c.reason)) << reason.toStdString();
  }
}
