/*
 * Tests the main window's gRPC event server through a fake plug-in client on the port the fixture
 * opened. Plug-in events must reach the main window's event bus. Requests carrying the main
 * window's secret in metadata get the provider's state as JSON, while any other request gets only
 * "success". Further cases cover size caps, refusal of non-loopback hosts, one server per window
 * and per port, a bound on idle connections, and shutdown ending a call still waiting for the UI
 * thread.
 */
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QTcpSocket>
#include <QThread>

#include "app/event/global_events.h"
#include "app/grpc/grpc_channel.h"
#include "app/grpc/grpc_server.h"
#include "app/grpc/ps_event_service.h"
#include "app/grpc/window_secret.h"
#include "foundation/base/async.h"
#include "foundation/event_wrapper/event_wrapper.h"
#include "testing/fake_ps_plugin/fake_ps_plugin_events.h"
#include "tests/app/grpc/grpc_test_support.h"

namespace grpc_test {
namespace {

using fake_ps_plugin::FakePsPluginEvents;
using fake_ps_plugin::RawEventResult;

// An object of as many short keys as fit in `bytes`.
std::string objectOfBytes(std::size_t bytes) {
  std::string text = "{";
  // Each key adds "k<i>":0, and building stops once fewer than 16 bytes of room remain; e.g. bytes
  // = 30 gives {"k0":0,"k1":0}, 15 characters.
  for (int i = 0; text.size() + 16 < bytes; ++i) text += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":0";
  return text + "}";
}

class PsEventServerTest : public MainWindowFixture {
 protected:
  // A new fake plug-in per call, each with its own connection.
  RawEventResult send(const QString& name, const QString& data = QString(), const QString& secret = QString()) {
    FakePsPluginEvents plugin(kLoopback, port_);
    // The metadata key is sent only with a non-empty secret, so an empty secret tests a request
    // without it.
    const QString key = secret.isEmpty() ? QString() : QString::fromLatin1(ps_link::kWindowSecretMetadataKey);
    return base::runToCompletion(plugin.send(name, data, key, secret), kWaitMs);
  }
  RawEventResult sendAsToolWindow(const QString& name, const QString& data = QString()) {
    return send(name, data, ps_link::mainWindowSecret());
  }
  Json answerOf(const RawEventResult& r) {
    EXPECT_TRUE(r.ok()) << r.error.toStdString();
    EXPECT_EQ(r.result, 0);
    // Parsed without exceptions: text that is no JSON gives a discarded value that fails any
    // comparison.
    return Json::parse(r.msg.toStdString(), nullptr, false);
  }
};

TEST_F(PsEventServerTest, RawClientOnLiteralPathGetsSuccess) {
  const RawEventResult r = send(QStringLiteral("anything"), QStringLiteral("x"));
  ASSERT_TRUE(r.ok()) << r.error.toStdString();
  EXPECT_EQ(r.result, 0);
  // Unknown event names still succeed with the literal text.
  EXPECT_EQ(r.msg, QStringLiteral("success"));
}

TEST_F(PsEventServerTest, PhotoshopEventsArePostedOnTheMainWindowsBus) {
  std::vector<std::string> seen;
  auto s1 = event_wrapper::registerGlobalEvent<PsSelectionEvent>(
      [&](const PsSelectionEvent& e) { seen.push_back("selection:" + e.data.toStdString()); });
  auto s2 = event_wrapper::registerGlobalEvent<PsFocusEvent>(
      [&](const PsFocusEvent& e) { seen.push_back("focus:" + e.data.toStdString()); });
  auto s3 = event_wrapper::registerGlobalEvent<MacPsFocusEvent>(
      [&](const MacPsFocusEvent& e) { seen.push_back("macos_focus:" + e.data.toStdString()); });

  FakePsPluginEvents plugin(kLoopback, port_);
  for (const RawEventResult& r :
       {base::runToCompletion(plugin.sendSelection(QStringLiteral("{\"bounds\":[1,2]}")), kWaitMs),
        base::runToCompletion(plugin.sendFocus(QStringLiteral("1")), kWaitMs),
        base::runToCompletion(plugin.sendMacFocus(0), kWaitMs),
        // Names match exactly; anything else only gets "success".
        base::runToCompletion(plugin.send(QStringLiteral("Selection"), QStringLiteral("no")), kWaitMs),
        base::runToCompletion(plugin.send(QStringLiteral("focus "), QStringLiteral("no")), kWaitMs),
        // The plug-in's data is not checked: it travels as text.
        base::runToCompletion(plugin.sendSelection(QStringLiteral("not json")), kWaitMs)}) {
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    EXPECT_EQ(r.msg, QStringLiteral("success"));
  }
  // Posted events arrive only as this thread runs its events; four of the six sends should post
  // one.
  ASSERT_TRUE(base::processEventsUntil([&] { return seen.size() >= 4; }, kWaitMs));
  base::processEventsUntil([] { return false; }, 50);  // let a wrongly posted event show up
  // sendMacFocus(0) arrives as {"stat":0}; the near-miss names post nothing.
  EXPECT_EQ(seen, (std::vector<std::string>{"selection:{\"bounds\":[1,2]}", "focus:1", "macos_focus:{\"stat\":0}",
                                            "selection:not json"}));
}

TEST_F(PsEventServerTest, ToolWindowRequestsAnswerTheMainWindowsState) {
  struct Case {
    const char* name;
    Json expected;
  };
  const std::vector<Case> cases = {
      {"checkIsGenerating", Json{{"isGenerating", true}}},
      {"getMixStyleList", Json{{"mixStyleList", provider_->mixStyleList()}}},
      {"getCurrentAIOperate", Json{{"currentAIOperate", "expand_pic"}}},
      {"promptTypeList", Json{{"promptTypeList", provider_->promptTypeList()}}},
      // The token never leaves over the open port; the key keeps its place.
      {"commonParams", Json{{"commonParams", Json{{"appversion", "4"}, {"token", ""}, {"lang", "en"}}}}},
      {"sendAliLog", Json()},  // answered "success", not JSON
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every request carries the same small object as data.
    const RawEventResult r = sendAsToolWindow(QString::fromLatin1(c.name), QStringLiteral("{\"e\":\"x\"}"));
    // A null expectation marks sendAliLog, whose answer is plain text.
    if (c.expected.is_null()) {
      EXPECT_EQ(r.msg, QStringLiteral("success"));
      continue;
    }
    const Json answer = answerOf(r);
    EXPECT_EQ(answer, c.expected);
    // == ignores key order, the dumped text does not.
    EXPECT_EQ(answer.dump(), c.expected.dump());  // key order too
  }
}

TEST_F(PsEventServerTest, DefaultsAnswerBeforeOtherSubsystemsInstallTheirProvider) {
  // The main scope is made current first, then the provider is removed, leaving the server with
  // its defaults.
  mainScope_->makeCurrent();
  ps_link::PsEventDataProvider::install(nullptr);
  EXPECT_EQ(answerOf(sendAsToolWindow(QStringLiteral("checkIsGenerating"))), (Json{{"isGenerating", false}}));
  EXPECT_EQ(answerOf(sendAsToolWindow(QStringLiteral("getMixStyleList"))), (Json{{"mixStyleList", Json::array()}}));
  EXPECT_EQ(answerOf(sendAsToolWindow(QStringLiteral("promptTypeList"))), (Json{{"promptTypeList", Json::array()}}));
  EXPECT_EQ(answerOf(sendAsToolWindow(QStringLiteral("getCurrentAIOperate"))),
            (Json{{"currentAIOperate", "text_to_pic"}}));
  EXPECT_EQ(answerOf(sendAsToolWindow(QStringLiteral("commonParams"))), (Json{{"commonParams", Json::object()}}));
}

TEST_F(PsEventServerTest, GeneratingIsFalseOnlyInTheNormalState) {
  for (bool generating : {false, true}) {
    provider_->generating = generating;
    EXPECT_EQ(answerOf(sendAsToolWindow(QStringLiteral("checkIsGenerating"))), (Json{{"isGenerating", generating}}));
  }
}

TEST_F(PsEventServerTest, WindowRequestsWithoutTheSecretOnlyGetSuccess) {
  // One character off the real secret; the replacement must differ from the character it replaces.
  const QString real = ps_link::mainWindowSecret();
  const QString lastSwapped = real.endsWith(QLatin1Char('0')) ? QStringLiteral("1") : QStringLiteral("0");
  // The secrets tried are none, a guess, and the real one with its last character changed.
  const std::vector<QString> secrets = {QString(), QStringLiteral("guess"), real.left(real.size() - 1) + lastSwapped};
  for (const QString& secret : secrets) {
    for (const char* name :
         {"checkIsGenerating", "getMixStyleList", "getCurrentAIOperate", "promptTypeList", "commonParams"}) {
      SCOPED_TRACE(std::string(name) + " with secret '" + secret.toStdString() + "'");
      const RawEventResult r = send(QString::fromLatin1(name), QString(), secret);
      ASSERT_TRUE(r.ok());
      EXPECT_EQ(r.msg, QStringLiteral("success"));
      // Also checks that the provider's token never appears in a refused answer.
      EXPECT_FALSE(r.msg.contains(QStringLiteral("user-token")));
    }
  }
  const RawEventResult log =
      send(QStringLiteral("sendAliLog"), QStringLiteral("{\"e\":\"forged\",\"ev\":\"1\"}"), QStringLiteral("guess"));
  EXPECT_EQ(log.msg, QStringLiteral("success"));
  // A log sent with a wrong secret is not recorded.
  EXPECT_TRUE(provider_->aliLogs.empty());
}

TEST_F(PsEventServerTest, SendAliLogHandsTheEventToTheUsageLog) {
  ASSERT_TRUE(sendAsToolWindow(QStringLiteral("sendAliLog"), QStringLiteral("{\"e\":\"insert\",\"ev\":\"3\"}")).ok());
  ASSERT_TRUE(sendAsToolWindow(QStringLiteral("sendAliLog"), QStringLiteral("{\"e\":\"copy\",\"ev\":null}")).ok());
  ASSERT_TRUE(sendAsToolWindow(QStringLiteral("sendAliLog"), QStringLiteral("{\"e\":\"open\"}")).ok());
  ASSERT_EQ(provider_->aliLogs.size(), 3u);
  EXPECT_EQ(provider_->aliLogs[0].event, QStringLiteral("insert"));
  // "ev" becomes the value; null or a missing "ev" leaves it empty.
  EXPECT_EQ(provider_->aliLogs[0].value, std::optional<QString>(QStringLiteral("3")));
  EXPECT_EQ(provider_->aliLogs[1].event, QStringLiteral("copy"));
  EXPECT_FALSE(provider_->aliLogs[1].value.has_value());
  EXPECT_FALSE(provider_->aliLogs[2].value.has_value());
}

TEST_F(PsEventServerTest, SendAliLogWithDataThatIsNoObjectFailsTheCall) {
  // The last is far longer than any usage event: refused unread, not parsed member by member.
  const std::string manyKeys = objectOfBytes(ps_link::PsEventService::kMaxEventDataBytes + 64);
  // Empty text, non-JSON, an array, a string, a cut-off object and an oversized object must all be
  // refused as INVALID_ARGUMENT.
  for (const char* data : {"", "not json", "[1,2]", "\"text\"", "{\"e\":", manyKeys.c_str()}) {
    // Only the first 20 characters, so the oversized object does not flood the trace.
    SCOPED_TRACE(std::string(data).substr(0, 20));
    const RawEventResult r = sendAsToolWindow(QStringLiteral("sendAliLog"), QString::fromLatin1(data));
    EXPECT_EQ(r.code, grpc::StatusCode::INVALID_ARGUMENT);
  }
  EXPECT_TRUE(provider_->aliLogs.empty());
  // The server keeps answering afterwards.
  EXPECT_EQ(send(QStringLiteral("x")).msg, QStringLiteral("success"));
}

// Any local process may call the server; gRPC's own cap of 4 MiB would let a message through to the
// UI thread that takes longer than 50 ms to parse there.
TEST_F(PsEventServerTest, AMessageOverTheCapIsRefusedAndTheServerKeepsServing) {
  std::vector<qsizetype> seen;
  auto subscription = event_wrapper::registerGlobalEvent<MacPsFocusEvent>(
      [&](const MacPsFocusEvent& e) { seen.push_back(e.data.size()); });
  // One size just over the server's own cap and one just under gRPC's 4 MiB default, so the
  // refusal must come from the server's smaller limit.
  const QString over = QString::fromStdString(objectOfBytes(ps_link::kMaxEventRequestBytes + 64));
  const QString fourMiB = QString::fromStdString(objectOfBytes(4 * 1024 * 1024 - 64));
  for (const QString& data : {over, fourMiB}) {
    const RawEventResult refused = send(QStringLiteral("macos_focus"), data);
    EXPECT_EQ(refused.code, grpc::StatusCode::RESOURCE_EXHAUSTED) << refused.error.toStdString();
  }
  // Within the message cap but far beyond the focus state: refused before anything reads it, and the
  // answer names its length with only a short piece of the text.
  const QString longData = QString::fromStdString(objectOfBytes(ps_link::PsEventService::kMaxEventDataBytes + 64));
  const RawEventResult tooLong = send(QStringLiteral("macos_focus"), longData);
  EXPECT_EQ(tooLong.code, grpc::StatusCode::INVALID_ARGUMENT) << tooLong.error.toStdString();
  // The error text stays short even though the data is large.
  EXPECT_LT(tooLong.error.size(), 400);
  // 17 characters before the padding and 2 after give kMaxEventDataBytes - 21 in all, just under
  // the limit.
  const QString fits = QStringLiteral("{\"stat\":2,\"pad\":\"") +
                       QString(int(ps_link::PsEventService::kMaxEventDataBytes) - 40, QLatin1Char('x')) +
                       QStringLiteral("\"}");
  ASSERT_TRUE(send(QStringLiteral("macos_focus"), fits).ok());
  FakePsPluginEvents plugin(kLoopback, port_);
  // A normal focus event right after the refusals still succeeds.
  const RawEventResult after = base::runToCompletion(plugin.sendMacFocus(1), kWaitMs);
  ASSERT_TRUE(after.ok()) << after.error.toStdString();
  EXPECT_EQ(after.msg, QStringLiteral("success"));

  ASSERT_TRUE(base::processEventsUntil([&] { return seen.size() >= 2; }, kWaitMs));
  // Only the fitting event and the last focus reach the bus; refused ones never do.
  EXPECT_EQ(seen, (std::vector<qsizetype>{fits.size(), QStringLiteral("{\"stat\":1}").size()}));
}

TEST_F(PsEventServerTest, ASecondServerOnTheSamePortFailsToStart) {
  std::vector<std::shared_ptr<ps_link::PsEventServiceBase>> services;
  services.push_back(std::make_shared<ps_link::PsEventService>());
  // The port is already bound by the fixture's server.
  EXPECT_THROW(ps_link::GrpcServer::start(services, kLoopback, port_), std::runtime_error);

  // A second main window gets the error from its start-up.
  base::WindowScope secondWindow(0);
  std::vector<std::shared_ptr<ps_link::PsEventServiceBase>> secondServices;
  secondServices.push_back(std::make_shared<ps_link::PsEventService>());
  EXPECT_THROW(base::runToCompletion(ps_link::RegisterGrpcServer(std::move(secondServices), kLoopback, port_), kWaitMs),
               std::runtime_error);
  // A failed registration leaves the second scope with no server.
  EXPECT_EQ(ps_link::windowGrpcServer(), nullptr);
  // Makes the main scope current again after the second window became the current one.
  mainScope_->makeCurrent();
  // The first one still answers.
  EXPECT_EQ(send(QStringLiteral("x")).msg, QStringLiteral("success"));
}

TEST_F(PsEventServerTest, ServerListensOnLoopbackOnly) {
  // The wildcard addresses, a non-loopback address and a host name are all refused.
  for (const char* host : {"0.0.0.0", "::", "192.0.2.7", "example.com"}) {
    SCOPED_TRACE(host);
    std::vector<std::shared_ptr<ps_link::PsEventServiceBase>> services;
    services.push_back(std::make_shared<ps_link::PsEventService>());
    // A new free port each time, so the throw cannot come from a port in use.
    EXPECT_THROW(ps_link::GrpcServer::start(services, QString::fromLatin1(host), freePort()), std::runtime_error);
  }
}

TEST_F(PsEventServerTest, OneServerPerWindow) {
  std::vector<std::shared_ptr<ps_link::PsEventServiceBase>> services;
  services.push_back(std::make_shared<ps_link::PsEventService>());
  // The fixture already registered a server in this scope, so a second registration throws even on
  // a free port.
  EXPECT_THROW(base::runToCompletion(ps_link::RegisterGrpcServer(std::move(services), kLoopback, freePort()), kWaitMs),
               std::runtime_error);
  ASSERT_NE(ps_link::windowGrpcServer(), nullptr);
  EXPECT_EQ(ps_link::windowGrpcServer()->port(), port_);
}

// Any local process may open connections to the port and leave them idle. Beyond the bound the ones
// silent longest are closed at once, so they cannot use up the window's descriptors.
TEST_F(PsEventServerTest, IdleConnectionsBeyondTheBoundAreClosedAtOnce) {
  const int bound = ps_link::GrpcServer::kMaxConnections;
  IdleSockets idle;
  // 16 more than the bound, each waited for in turn.
  ASSERT_TRUE(openIdle(idle, port_, bound + 16));
  const auto connected = [&] { return connectedCount(idle); };
  // Closes by the server show up only once Qt processes the sockets' events.
  ASSERT_TRUE(base::processEventsUntil([&] { return connected() <= bound; }, kWaitMs));
  // A further 100 ms lets any late extra close show before checking that exactly the bound
  // remains.
  base::runToCompletion(base::delay(100));
  EXPECT_EQ(connected(), bound);

  // Dropping the sockets closes them from this side.
  idle.clear();
  // The library notices the closed connections on its own threads; until then the room stays full.
  RawEventResult r = send(QStringLiteral("x"));
  // Retries every 100 ms, up to 50 times, about five seconds.
  for (int attempt = 0; !r.ok() && attempt < 50; ++attempt) {
    base::runToCompletion(base::delay(100));
    r = send(QStringLiteral("x"));
  }
  ASSERT_TRUE(r.ok()) << r.error.toStdString();
  EXPECT_EQ(r.msg, QStringLiteral("success"));
}

// A service whose answer never comes: closing the window must still end the call.
class StalledService : public ps_link::PsEventServiceBase {
 public:
  int received = 0;
  bool onUiThread = false;
  QCoro::Task<OnEventResponse> onEvent(ps_link::PsEventCall, OnEventRequest) override {
    ++received;
    // Checked so the handler is known to run on the application's main thread.
    onUiThread = QThread::currentThread() == QCoreApplication::instance()->thread();
    // A day-long delay, so the call ends only when the server closes.
    co_await base::delay(24 * 3600 * 1000);
    co_return OnEventResponse();
  }
};

// The result is written through pointers the test keeps alive until it sees the result.
QCoro::Task<void> sendInto(FakePsPluginEvents* plugin, std::optional<RawEventResult>* out, bool* resumedOnUiThread) {
  *out = co_await plugin->send(QStringLiteral("selection"), QString());
  *resumedOnUiThread = QThread::currentThread() == QCoreApplication::instance()->thread();
}

TEST(PsEventServerShutdownTest, ClosingTheServerEndsCallsStillWaitingForTheUiThread) {
  base::WindowScope window(0);
  auto stalled = std::make_shared<StalledService>();
  const int port = freePort();
  auto server = ps_link::GrpcServer::start({stalled}, kLoopback, port);
  FakePsPluginEvents plugin(kLoopback, port);
  std::optional<RawEventResult> result;
  bool resumedOnUiThread = false;
  base::launch(sendInto(&plugin, &result, &resumedOnUiThread), QStringLiteral("stalled call"));
  // The handler has started and is now suspended.
  ASSERT_TRUE(base::processEventsUntil([&] { return stalled->received == 1; }, kWaitMs));
  EXPECT_TRUE(stalled->onUiThread);
  // Destroying the server must end the pending call with an error.
  server.reset();
  ASSERT_TRUE(base::processEventsUntil([&] { return result.has_value(); }, kWaitMs));
  EXPECT_FALSE(result->ok());
  // The caller's coroutine resumes on the UI thread even though the call failed.
  EXPECT_TRUE(resumedOnUiThread);
}

}  // namespace
}  // namespace grpc_test
