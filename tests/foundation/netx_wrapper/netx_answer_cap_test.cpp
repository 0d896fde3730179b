#include <algorithm>

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkRequest>
#include <QTemporaryDir>
#include <QTimer>

#include "foundation/base/window_scope.h"
#include "foundation/netx_wrapper/netx_http_client.h"
#include "foundation/netx_wrapper/reply_watch.h"
#include "netx_test_support.h"
#include "testing/fake_http/fake_http_server.h"
#include "testing/fake_http/flood_peer.h"

using namespace netx_wrapper;
using namespace netx_test;
using fake_http::FakeHttpServer;
using fake_http::FakeReply;

namespace {

// How the client takes the answer: decoded, as bytes, or into a file.
enum class Route { json, bytes, download };

// The failure `request` ends with on `route`, or nothing when it succeeds.
std::optional<NetXException> failureOfRoute(Route route, const std::shared_ptr<UrlRequest>& request) {
  NetXHttpClient client;
  switch (route) {
    case Route::json:
      return failureOf(client.send<Json>(request));
    case Route::bytes:
      return failureOf(client.send<QByteArray>(request));
    case Route::download:
      return failureOf(client.download(request));
  }
  return std::nullopt;
}
// How the hostile peer sends the body.
enum class Body { endless, lyingLength, overByOne, atCap };

const char* nameOf(Route route) {
  switch (route) {
    case Route::json:
      return "json";
    case Route::bytes:
      return "bytes";
    case Route::download:
      return "download";
  }
  return "?";
}

const char* nameOf(Body body) {
  switch (body) {
    case Body::endless:
      return "endless";
    case Body::lyingLength:
      return "lying length";
    case Body::overByOne:
      return "over by one";
    case Body::atCap:
      return "at the cap";
  }
  return "?";
}

// Bytes a reply may report past its cap: the pieces already on their way when the cap is seen, which
// the client lets go as they come until its abort lands; on loopback a few MB.
constexpr qint64 kSlackBytes = 8 * 1024 * 1024;

struct Outcome {
  std::optional<NetXException> failure;
  qint64 peakHeld = 0;  // the most the call took in of the answer
};

class NetXAnswerCapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LogX::setPlatformOutput(false);
    log_wrapper::ConsoleStorage::shared().enabled = true;
  }

  static qint64 capOf(Route route, int status) {
    if (status < 200 || status > 299) return ReplyWatch::kMaxErrorAnswerBytes;
    return route == Route::json ? NetXAbsRequest::kMaxJsonAnswerBytes : NetXAbsRequest::kMaxPictureAnswerBytes;
  }

  // A body of exactly `size` bytes; for the JSON route a JSON text, so that at the cap it decodes.
  static QByteArray bodyOf(Route route, qint64 size) {
    if (route != Route::json) return QByteArray(size, 'x');
    const QByteArray open = "{\"pad\":\"";
    const QByteArray close = "\"}";
    return open + QByteArray(size - open.size() - close.size(), 'p') + close;
  }

  static FakeReply replyOf(Route route, int status, Body body, qint64 cap) {
    const QByteArray type = route == Route::json ? "application/json" : "application/octet-stream";
    switch (body) {
      case Body::endless:
        return FakeReply::endless(QByteArray(64 * 1024, 'x'), type).withStatus(status);
      case Body::lyingLength:
        // Announces one byte more than the cap, sends a little and goes quiet: only the announced
        // length can end it before the receive limit does.
        return FakeReply::text(QByteArray(1024, 'x'), status, type)
            .withHeader("Content-Length", QByteArray::number(cap + 1))
            .cutAfter(1024, FakeReply::Kind::headThenStall);
      case Body::overByOne:
        return FakeReply::text(bodyOf(route, cap + 1), status, type);
      case Body::atCap:
        return FakeReply::text(bodyOf(route, cap), status, type);
    }
    return FakeReply::stall();
  }

  // What a download has written of the answer so far.
  qint64 partBytes() const {
    qint64 bytes = 0;
    for (const QFileInfo& part : QDir(dir.path()).entryInfoList({"answer.bin.part*"}, QDir::Files | QDir::Hidden)) {
      bytes += part.size();
    }
    return bytes;
  }

  template <class T>
  Outcome watch(QCoro::Task<T>&& task) {
    // The call has started its reply by now (tasks run up to their first wait when made). The client
    // takes each piece in as it arrives, so what it has taken is what the reply reports received, and
    // for a download what is in its part file.
    auto peak = std::make_shared<qint64>(0);
    for (QNetworkReply* reply : NetworkAccess::current().manager().findChildren<QNetworkReply*>()) {
      QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                       [peak](qint64 received, qint64) { *peak = std::max(*peak, received); });
      QObject::connect(reply, &QNetworkReply::readyRead, reply, [this, peak] { *peak = std::max(*peak, partBytes()); });
    }
    Outcome outcome;
    outcome.failure = failureOf(std::move(task));
    outcome.peakHeld = *peak;
    return outcome;
  }

  Outcome call(Route route, std::shared_ptr<UrlRequest> request) {
    // A stalled answer must end as the bad answer it is, not as a time-out.
    request->receiveTimeoutMs = 15000;
    request->isLogResponse = false;
    switch (route) {
      case Route::json:
        return watch(client.send<Json>(request));
      case Route::bytes:
        return watch(client.send<QByteArray>(request));
      case Route::download:
        return watch(client.download(request));
    }
    return {};
  }

  static bool eventLoopAnswers() {
    bool fired = false;
    QTimer::singleShot(0, [&fired] { fired = true; });
    return base::processEventsUntil([&] { return fired; }, 1000);
  }

  base::WindowScope scope;
  QTemporaryDir dir;
  NetXHttpClient client;
};

TEST_F(NetXAnswerCapTest, EveryAnswerIsHeldToItsCapWhateverItsStatus) {
  for (const Route route : {Route::json, Route::bytes, Route::download}) {
    for (const int status : {200, 404, 500}) {
      for (const Body body : {Body::endless, Body::lyingLength, Body::overByOne, Body::atCap}) {
        SCOPED_TRACE(std::string(nameOf(route)) + " " + std::to_string(status) + " " + nameOf(body));
        const qint64 cap = capOf(route, status);
        // A peer of its own: an aborted answer holds the client's connection to its host a while.
        FakeHttpServer peer;
        peer.start();
        peer.route("*", "/answer", replyOf(route, status, body, cap));
        // Answers to reads and to posts alike (a generation is posted).
        const HttpMethod method = route == Route::download ? HttpMethod::DOWNLOAD
                                  : route == Route::json   ? HttpMethod::GET
                                                           : HttpMethod::POST;
        auto request = std::make_shared<UrlRequest>(method, peer.url("/answer"));
        request->savePath = dir.filePath("answer.bin");
        QFile::remove(request->savePath);

        const Outcome outcome = call(route, request);

        EXPECT_LE(outcome.peakHeld, cap + kSlackBytes);
        EXPECT_TRUE(eventLoopAnswers());
        if (body == Body::endless) {
          // The refused answer's connection is closed, not drained for ever by the HTTP stack, and what the
          // peer got out stops near the cap: past it only what the sockets' buffers on both sides and the
          // reply's own buffer held when the abort landed (18 MB past a 32 MiB cap on a loaded machine).
          EXPECT_TRUE(base::processEventsUntil([&] { return peer.openEndlessConnections() == 0; }, 10000))
              << peer.endlessBytesSent() << " bytes sent so far";
          EXPECT_LE(peer.endlessBytesSent(), cap + 4 * kSlackBytes);
        }
        EXPECT_TRUE(QDir(dir.path()).entryList({"answer.bin.part*"}, QDir::Files | QDir::Hidden).isEmpty());
        const bool isSuccess = status == 200;
        if (isSuccess && body == Body::atCap) {
          EXPECT_FALSE(outcome.failure.has_value()) << outcome.failure->message().toStdString();
          if (route == Route::download) EXPECT_EQ(QFileInfo(request->savePath).size(), cap);
          continue;
        }
        ASSERT_TRUE(outcome.failure.has_value());
        EXPECT_EQ(outcome.failure->type(), NetXErrorType::incorrect) << outcome.failure->message().toStdString();
        // A failure status stays that status; a success too large is a bad answer without one.
        EXPECT_EQ(outcome.failure->code(), isSuccess ? NetXServerError::kNoAnswerCode : status);
        EXPECT_EQ(outcome.failure->message().contains(ReplyWatch::tooLargeText(cap)), body != Body::atCap)
            << outcome.failure->message().toStdString();
        EXPECT_FALSE(QFileInfo::exists(request->savePath));
      }
    }
  }
}

TEST_F(NetXAnswerCapTest, ADrippingAnswerEndsEveryRouteAsATimeOutAndLeavesNoPartFile) {
  // A byte every 100 ms: never silent for the receive limit, never done. A decoded answer is held to its
  // total, bytes and downloads to their rate once the answer started.
  struct Row {
    Route route;
    HttpMethod method;
  };
  const Row rows[] = {
      {Route::json, HttpMethod::POST},                                            // a login
      {Route::json, HttpMethod::GET},          {Route::bytes, HttpMethod::POST},  // a generation
      {Route::bytes, HttpMethod::GET},                                            // a picture
      {Route::download, HttpMethod::DOWNLOAD},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(nameOf(row.route)) + " " + std::to_string(int(row.method)));
    FakeHttpServer peer;
    peer.start();
    peer.route("*", "/answer", FakeReply::drip(100, "{\"pad\":\"", "application/json"));
    auto request = std::make_shared<UrlRequest>(row.method, peer.url("/answer"));
    request->savePath = dir.filePath("answer.bin");
    request->receiveTimeoutMs = 5000;
    request->totalTimeoutMs = 1500;
    request->minAnswerBytesPerSecond = 1024;
    request->answerRateGraceMs = 500;
    request->isLogResponse = false;
    const std::optional<NetXException> failure = failureOfRoute(row.route, request);
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->type(), NetXErrorType::timeout) << failure->message().toStdString();
    EXPECT_EQ(failure->code(), 200);
    EXPECT_FALSE(QFileInfo::exists(request->savePath));
    EXPECT_TRUE(QDir(dir.path()).entryList({"answer.bin.part*"}, QDir::Files | QDir::Hidden).isEmpty());
  }
}

TEST_F(NetXAnswerCapTest, TheRateCountsFromTheAnswersStartSoALongGenerationStillArrives) {
  FakeHttpServer peer;
  peer.start();
  const QByteArray body(256 * 1024, 'b');
  peer.route("POST", "/generate", FakeReply::bytes(body).after(1500));
  auto request = post(peer.url("/generate"));
  request->receiveTimeoutMs = 5000;
  request->minAnswerBytesPerSecond = 1024;
  request->answerRateGraceMs = 500;
  request->isLogResponse = false;

  const auto response = base::runToCompletion(client.send<QByteArray>(request), 20000);

  ASSERT_TRUE(response.data.has_value());
  EXPECT_EQ(response.data->size(), body.size());
}

TEST_F(NetXAnswerCapTest, RedirectsStayWithinTheOriginUnlessAPublicFileMovesToHttps) {
  FakeHttpServer origin;
  origin.start();
  FakeHttpServer elsewhere;
  elsewhere.start();
  elsewhere.route("*", "*", FakeReply::json(Json{{"code", 1}}));
  origin.route("*", "/moved", FakeReply::json(Json{{"code", 1}}));
  struct Row {
    const char* name;
    Route route;
    HttpMethod method;
    bool isPublicFile;
    QString location;
    int status;
    bool isFollowed;
  };
  const QString away = elsewhere.url("/taken");
  const QString home = origin.url("/moved");
  const Row rows[] = {
      // A login carries the password in its body; a generation is a post of its own.
      {"login to another host", Route::json, HttpMethod::POST, false, away, 307, false},
      {"login, permanently", Route::json, HttpMethod::POST, false, away, 308, false},
      {"generation to another host", Route::bytes, HttpMethod::POST, false, away, 307, false},
      {"read to another host", Route::json, HttpMethod::GET, false, away, 302, false},
      {"public picture to another host over http", Route::bytes, HttpMethod::GET, true, away, 302, false},
      {"public file to another host over http", Route::download, HttpMethod::DOWNLOAD, true, away, 302, false},
      {"public file to a local file", Route::download, HttpMethod::DOWNLOAD, true, "file:///etc/hostname", 302, false},
      {"login within its origin", Route::json, HttpMethod::POST, false, home, 307, true},
      {"public file within its origin", Route::download, HttpMethod::DOWNLOAD, true, home, 302, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    origin.route("*", "/answer", FakeReply::redirect(row.location.toUtf8(), row.status));
    origin.clearRequests();
    elsewhere.clearRequests();
    auto request = std::make_shared<UrlRequest>(row.method, origin.url("/answer"));
    request->isPublicFile = row.isPublicFile;
    request->savePath = dir.filePath("answer.bin");
    QFile::remove(request->savePath);
    request->addParam("email", "a@b.c").addParam("password", "secret");
    const std::optional<NetXException> failure = failureOfRoute(row.route, request);
    EXPECT_TRUE(elsewhere.requests().isEmpty());
    EXPECT_EQ(failure.has_value(), !row.isFollowed) << (failure ? failure->message().toStdString() : "");
    EXPECT_EQ(origin.requestsTo("/moved").size(), row.isFollowed ? 1 : 0);
    if (row.isFollowed && row.method == HttpMethod::POST) {
      EXPECT_EQ(origin.requestsTo("/moved").value(0).formValue("password"), "secret");
    }
    EXPECT_EQ(QFileInfo::exists(request->savePath), row.isFollowed && row.route == Route::download);
    EXPECT_TRUE(QDir(dir.path()).entryList({"answer.bin.part*"}, QDir::Files | QDir::Hidden).isEmpty());
  }
}

TEST_F(NetXAnswerCapTest, AnEndlessAnswerFasterThanTheWindowReadsIsClosedNearItsCap) {
  // A peer on its own thread can send faster than the window's HTTP thread reads: the reply's buffer
  // limit has to reach that thread for posts as for reads, or it reads on as fast as the peer sends.
  for (const HttpMethod method : {HttpMethod::POST, HttpMethod::GET}) {
    SCOPED_TRACE(int(method));
    fake_http::FloodPeer peer;
    auto request = std::make_shared<UrlRequest>(method, peer.url("/answer"));
    request->maxRawAnswerBytes = 4 * 1024 * 1024;
    request->isLogResponse = false;

    const auto failure = failureOf(client.send<QByteArray>(request));

    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->type(), NetXErrorType::incorrect) << failure->message().toStdString();
    EXPECT_TRUE(base::processEventsUntil([&] { return !peer.isConnectionOpen(); }, 10000))
        << peer.bytesSent() << " bytes sent so far";
    EXPECT_LE(peer.bytesSent(), request->maxRawAnswerBytes + 4 * kSlackBytes);
  }
}

TEST_F(NetXAnswerCapTest, AnErrorPageReachesTheLogAsAShortPrefixWithItsSecretsBlanked) {
  FakeHttpServer peer;
  peer.start();
  const Json page{{"token", "secret-token"}, {"detail", std::string(20000, 'd')}};
  peer.route("GET", "/fail", FakeReply::json(page, 500));

  const auto failure = failureOf(client.send<Json>(get(peer.url("/fail"))));

  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(failure->code(), 500);
  const QStringList lines = netLines().filter("fail url = ");
  ASSERT_EQ(lines.size(), 1);
  const QString prefix = "fail url = " + peer.url("/fail") + " | code = 500 | resp = ";
  EXPECT_TRUE(lines[0].startsWith(prefix + "{\"token\":\"\",\"detail\":\"ddd")) << lines[0].left(200).toStdString();
  EXPECT_FALSE(lines[0].contains("secret-token"));
  EXPECT_LT(lines[0].size(), prefix.size() + 1024);
}

}  // namespace

TEST_F(NetXAnswerCapTest, ABodyFollowsItsRedirectWithinTheOriginEveryTime) {
  // Qt's own following of a body's redirect failed about one call in three with a body this size.
  const QString picture(1024 * 1024, QChar('p'));
  FakeHttpServer origin;
  origin.start();
  origin.route("*", "/moved", FakeReply::json(Json{{"code", 1}}));
  const struct {
    int status;
    QByteArray method;  // what reaches the new place
  } rows[] = {{307, "POST"}, {308, "POST"}, {303, "GET"}, {302, "GET"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.status);
    origin.route("*", "/answer", FakeReply::redirect("/moved", row.status));
    origin.clearRequests();
    // Only a body sent again met the fault; the reads after a 302 or 303 are there for their method.
    const int kCalls = row.method == "POST" ? 24 : 2;
    for (int call = 0; call < kCalls; ++call) {
      auto request = post(origin.url("/answer"));
      request->addParam("picture", picture);
      request->isLogResponse = false;
      const std::optional<NetXException> failure = failureOfRoute(Route::json, request);
      ASSERT_FALSE(failure.has_value()) << "call " << call << ": " << failure->message().toStdString();
    }
    const QList<fake_http::RecordedRequest> moved = origin.requestsTo("/moved");
    ASSERT_EQ(moved.size(), kCalls);
    EXPECT_EQ(moved.front().method, row.method);
    EXPECT_EQ(moved.front().formValue("picture").size(), row.method == "POST" ? picture.size() : 0);
  }
}

TEST_F(NetXAnswerCapTest, ABodysRedirectsEndWithinTheTotalLimit) {
  FakeHttpServer origin;
  origin.start();
  // A redirect to itself, answered slowly: each hop is quick enough, the call as a whole is not.
  origin.route("*", "/loop", FakeReply::redirect("/loop", 307).after(150));
  auto request = post(origin.url("/loop"));
  request->totalTimeoutMs = 1000;
  request->isLogResponse = false;
  const std::optional<NetXException> failure = failureOfRoute(Route::json, request);
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(failure->type(), NetXErrorType::timeout) << failure->message().toStdString();
  EXPECT_LE(origin.requestsTo("/loop").size(), 8);

  // Without a pause the hops end at Qt's own count.
  origin.route("*", "/loop", FakeReply::redirect("/loop", 307));
  origin.clearRequests();
  auto quick = post(origin.url("/loop"));
  quick->isLogResponse = false;
  const std::optional<NetXException> tooMany = failureOfRoute(Route::json, quick);
  ASSERT_TRUE(tooMany.has_value());
  EXPECT_EQ(tooMany->code(), 307) << tooMany->message().toStdString();
  EXPECT_EQ(origin.requestsTo("/loop").size(), QNetworkRequest().maximumRedirectsAllowed() + 1);
}
