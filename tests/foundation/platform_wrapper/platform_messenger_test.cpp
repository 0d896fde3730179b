/*
 * Drives the platform wrapper through a fake native host. A TestPlatform built on
 * FakeBridgeTransport is initialised, calls made through its messenger are read back as JSON from
 * the message channel, and answers are delivered by invoking the method channel handler the
 * messenger registered. RecordingCaller stands in for the bridge caller, so tests can see which
 * native calls it was offered before the messenger took them as callback answers. The final table
 * checks the static unescape on its own, with no platform involved.
 */
#include <memory>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fake_bridge_transport.h"
#include "foundation/base/json.h"
#include "foundation/base/window_scope.h"
#include "foundation/platform_wrapper/abs_platform.h"

using native_plugin::MethodReply;
using platform_wrapper::AbsBridgeCaller;
using platform_wrapper::AbsPlatform;
using platform_wrapper::HostOs;
using platform_wrapper::PlatformMessenger;
using platform_wrapper::Platforms;

namespace {

// Handles the methods it is told to, remembering what it was offered.
class RecordingCaller : public AbsBridgeCaller {
 public:
  // Records every offer before deciding, so tests can inspect the argument even for methods it
  // declines. "explode" throws so a test can check that the failure becomes an error reply, and
  // only "onBackPressed" is claimed.
  bool hasCaller(const QString& method, const QString& data) override {
    offered.push_back({method, data});
    if (method == QLatin1String("explode")) throw std::runtime_error("caller failed");
    return method == QLatin1String("onBackPressed");
  }
  std::vector<std::pair<QString, QString>> offered;
};

// Lets a test choose the platform reported before init() and the host OS given to AbsPlatform. It
// hands out its own RecordingCaller so the test can inspect it after init.
class TestPlatform : public AbsPlatform {
 public:
  TestPlatform(Platforms reported, std::shared_ptr<FakeBridgeTransport> transport, HostOs host = HostOs::other)
      : AbsPlatform(std::move(transport), host), reported_(reported) {}
  Platforms currentPlatform() override { return reported_; }
  std::shared_ptr<AbsBridgeCaller> createBridgeCaller() override { return caller; }

  std::shared_ptr<RecordingCaller> caller = std::make_shared<RecordingCaller>();

 private:
  Platforms reported_;
};

class PlatformMessengerTest : public ::testing::Test {
 protected:
  // init() runs in the constructor, so the method channel handler is registered before any test
  // body calls answer().
  PlatformMessengerTest() { platform.init(); }

  // Plays the native side invoking a method on the method channel with one string argument, and
  // returns the envelope the messenger's handler replied with.
  MethodReply answer(const std::string& method, const std::string& argument) {
    return transport->call(PlatformMessenger::kMethodChannelName, method, native_plugin::ChannelValue(argument));
  }
  // Decodes each text sent on the message channel back into JSON, in send order; sentTexts skips
  // messages that are not strings.
  std::vector<Json> sentMessages() const {
    std::vector<Json> out;
    for (const auto& text : transport->sentTexts(PlatformMessenger::kMessageChannelName))
      out.push_back(Json::parse(text));
    return out;
  }

  // Declared first, so it is destroyed after the platform and transport that follow it.
  base::WindowScope scope;
  std::shared_ptr<FakeBridgeTransport> transport = std::make_shared<FakeBridgeTransport>();
  // Must stay declared after transport, whose pointer it copies at construction. It is reported as
  // hxAndroid, but on HostOs::other init() corrects it to web.
  TestPlatform platform{Platforms::hxAndroid, transport};
};

}  // namespace

// Each row gives the reported platform and host OS, and the platform and mobile status init() must
// settle on. Traced from the rows: hxAndroid survives only on an android host and hwIos only on
// ios, and the others fall back to web. hxIos keeps its name on other hosts yet counts as mobile
// only on ios.
TEST(AbsPlatformTest, InitCorrectsThePlatformToWhatReallyRuns) {
  const struct {
    Platforms reported;
    HostOs host;
    Platforms platform;
    bool isMobile;
  } cases[] = {
      {Platforms::hxAndroid, HostOs::other, Platforms::web, false},
      {Platforms::hxAndroid, HostOs::android, Platforms::hxAndroid, true},
      {Platforms::hwAndroid, HostOs::ios, Platforms::web, false},
      {Platforms::hwIos, HostOs::ios, Platforms::hwIos, true},
      {Platforms::hwIos, HostOs::android, Platforms::web, false},
      {Platforms::hxIos, HostOs::other, Platforms::hxIos, false},  // stays, yet no mobile services off iOS/Android
      {Platforms::hxIos, HostOs::ios, Platforms::hxIos, true},
      {Platforms::web, HostOs::android, Platforms::web, false},
  };
  for (const auto& c : cases) {
    // A fresh scope and transport per row keep one row's platform from affecting the next.
    base::WindowScope scope;
    TestPlatform platform(c.reported, std::make_shared<FakeBridgeTransport>(), c.host);
    platform.init();
    EXPECT_EQ(platform.platform, c.platform) << static_cast<int>(c.reported) << "/" << static_cast<int>(c.host);
    EXPECT_EQ(platform.isMobilePlatform(), c.isMobile);
    // isMobilePlatform() and the type of apis must agree: MobileApis exactly when mobile, and apis
    // is set in every row.
    EXPECT_EQ(dynamic_cast<platform_wrapper::MobileApis*>(platform.apis.get()) != nullptr, c.isMobile);
    EXPECT_NE(platform.apis, nullptr);
  }
}

TEST_F(PlatformMessengerTest, OnTheDesktopThePlatformIsWebAndTheChannelsAreOpen) {
  EXPECT_EQ(platform.platform, Platforms::web);
  EXPECT_FALSE(platform.isMobilePlatform());
  EXPECT_NE(dynamic_cast<platform_wrapper::WebApis*>(platform.apis.get()), nullptr);
  // init() registers a method channel handler but sends nothing to the host by itself.
  EXPECT_EQ(transport->handlers.count(PlatformMessenger::kMethodChannelName), 1u);
  EXPECT_TRUE(transport->sent.empty());
}

TEST_F(PlatformMessengerTest, ACallGoesOutAsJsonWithItsOwnId) {
  // send returns the callback id: the method name, a timestamp of at least 13 digits and a running
  // counter, joined by underscores.
  const QString first = platform.messenger->send("launchSystemH5", R"({"url":"https://example.com"})", nullptr);
  const QString second = platform.messenger->send("launchSystemH5", "{}", nullptr);
  EXPECT_NE(first, second);  // even within one millisecond the counter differs
  EXPECT_TRUE(std::regex_match(first.toStdString(), std::regex(R"(launchSystemH5_\d{13,}_1)"))) << first.toStdString();
  EXPECT_TRUE(second.endsWith("_2"));

  const auto messages = sentMessages();
  ASSERT_EQ(messages.size(), 2u);
  // callParams carries the caller's JSON as a string, the id sits inside a one-element
  // nativeCallbackMethod array, and urlEncoder is false.
  EXPECT_EQ(messages[0].dump(),
            R"({"callNativeMethod":"launchSystemH5","callParams":"{\"url\":\"https://example.com\"}",)"
            R"("nativeCallbackMethod":[")" +
                first.toStdString() + R"("],"urlEncoder":false})");
}

TEST_F(PlatformMessengerTest, MobileServicesAskTheHostToOpenAUrl) {
  platform_wrapper::MobileApis apis(*platform.messenger);
  apis.launchSystemH5("https://example.com/a?b=c");
  const auto messages = sentMessages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0]["callNativeMethod"], "launchSystemH5");
  EXPECT_EQ(Json::parse(messages[0]["callParams"].get<std::string>()), Json({{"url", "https://example.com/a?b=c"}}));
  // The call made by launchSystemH5 is still counted as pending because no answer has arrived.
  EXPECT_EQ(platform.messenger->pendingCount(), 1u);
}

TEST_F(PlatformMessengerTest, AnswersReachTheirCallbackOnce) {
  std::vector<QString> got;
  const QString id = platform.messenger->send("getToken", "{}", [&](const QString& a) { got.push_back(a); });
  const QString nullId =
      platform.messenger->send("getToken", "{}", [&](const QString& a) { got.push_back("<" + a + ">"); });

  // The payload is unescaped; everything after the first "#" belongs to it.
  EXPECT_EQ(answer("callback", id.toStdString() + R"(#{\"a\":\"x#y\\n\"})").kind, MethodReply::Kind::success);
  // The first answer removed the id, so the repeat still replies success but reaches no callback.
  EXPECT_EQ(answer("callback", id.toStdString() + "#again").kind, MethodReply::Kind::success);  // no longer pending
  // A payload of the word null reaches the callback as an empty string, seen here as "<>".
  answer("callback", nullId.toStdString() + "#null");
  EXPECT_EQ(got, (std::vector<QString>{R"({"a":"x#y\n"})", "<>"}));
  EXPECT_EQ(platform.messenger->pendingCount(), 0u);
}

TEST_F(PlatformMessengerTest, UnknownIdsAndAnswersWithoutIdChangeNothing) {
  int calls = 0;
  const QString id = platform.messenger->send("getToken", "{}", [&](const QString&) { ++calls; });

  // An id nobody waits for is accepted and ignored, while an argument with no "#" is refused with
  // error code "error".
  EXPECT_EQ(answer("callback", "someone_else_1#x").kind, MethodReply::Kind::success);
  const MethodReply noId = answer("callback", "no id here");
  EXPECT_EQ(noId.kind, MethodReply::Kind::error);
  EXPECT_EQ(noId.errorCode, "error");
  EXPECT_EQ(calls, 0);
  EXPECT_TRUE(platform.messenger->isPending(id));
  // An empty argument is nobody's answer.
  EXPECT_EQ(answer("callback", "").kind, MethodReply::Kind::success);
}

TEST_F(PlatformMessengerTest, TheBridgeCallerGetsItsMethodsFirst) {
  int calls = 0;
  const QString id = platform.messenger->send("getToken", "{}", [&](const QString&) { ++calls; });
  EXPECT_EQ(answer("onBackPressed", id.toStdString() + R"(#\u0031)").kind, MethodReply::Kind::success);
  EXPECT_EQ(calls, 0);  // handled by the caller, not taken as an answer
  ASSERT_FALSE(platform.caller->offered.empty());
  EXPECT_EQ(platform.caller->offered.back().second, id + "#1");

  // The caller's exception becomes an error reply instead of escaping the handler.
  EXPECT_EQ(answer("explode", "x").kind, MethodReply::Kind::error);
  // A call whose argument is not text is refused rather than guessed at.
  const auto notText =
      transport->call(PlatformMessenger::kMethodChannelName, "callback", native_plugin::ChannelValue(std::int32_t{1}));
  EXPECT_EQ(notText.kind, MethodReply::Kind::error);
}

TEST(PlatformMessengerUnescapeTest, ReplacesOnlyTheKnownSequences) {
  const std::vector<std::pair<QString, QString>> cases = {
      {R"(\"quoted\")", R"("quoted")"},
      {R"(a\\b)", R"(a\b)"},
      {R"(\/path)", "/path"},
      {R"(l1\nl2\rl3\tend)", "l1\nl2\rl3\tend"},
      {R"(\u4e2d\u6587)", QStringLiteral("中文")},
      {R"(\u00E9)", QStringLiteral("é")},
      {R"(\ud83d\ude00)", QStringLiteral("😀")},
      {R"(\u12)", R"(\u12)"},            // too few digits
      {R"(\u12G4)", R"(\u12G4)"},        // not hexadecimal
      {R"(\x41)", R"(\x41)"},            // unknown sequence
      {R"(trailing\)", R"(trailing\)"},  // lone backslash at the end
      {R"(\\n)", R"(\n)"},               // left to right: the escaped backslash, then a plain n
      {"", ""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(PlatformMessenger::unescape(in), out) << in.toStdString();
}
