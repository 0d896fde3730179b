/*
 * Tests the marlinx launch call over a method channel. MethodChannelMarlinx encodes
 * launchApplication as a method call on the "marlinx" channel and sends it through a
 * BinaryMessenger. Here that messenger is FakeNativeSide, which decodes and records each call and
 * replies with a preset envelope, either inside send or later when answerNow is called. The
 * decoded reply becomes optional text or a thrown ChannelCallError. Further tests cover a reply
 * that comes after its task was dropped, the MarlinX facade forwarding to the installed
 * MarlinxPlatform, and the real plug-in answering that the method is not implemented.
 */
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <QFileInfo>
#include <QTimer>

#include "foundation/base/async.h"
#include "foundation/base/window_scope.h"
#include "foundation/marlinx/channel_call_error.h"
#include "foundation/marlinx/marlin_x.h"
#include "foundation/marlinx/marlinx_platform.h"
#include "foundation/marlinx/method_channel_marlinx.h"
#include "native_plugin/client/binary_messenger.h"
#include "native_plugin/client/standard_method_codec.h"
#include "native_plugin/host/plugin_host.h"

using marlinx::ChannelCallError;
using native_plugin::ChannelValue;
using native_plugin::StandardMethodCodec;
using Bytes = std::vector<std::uint8_t>;

namespace {

// The native side of a channel played by the test: records what was sent and answers with the bytes
// it was given, at once or when the test says.
class FakeNativeSide : public native_plugin::BinaryMessenger {
 public:
  // Every send is recorded before any reply. With answerAtOnce the reply runs inside send;
  // otherwise it is stored in pending and replaces any earlier reply waiting there.
  void send(const std::string& channel, Bytes message, native_plugin::BinaryReply reply) override {
    channels.push_back(channel);
    calls.push_back(StandardMethodCodec::decodeMethodCall(message));
    if (answerAtOnce) {
      // A null reply callback is skipped, so sends that expect no answer are still recorded.
      if (reply) reply(answer);
    } else {
      pending = std::move(reply);
    }
  }
  void setMessageHandler(const std::string&, native_plugin::BinaryMessageHandler) override {}

  void answerNow() {
    // pending is emptied before the reply runs. A send made from inside the reply can then store
    // its own pending reply without losing it, and a second answerNow does nothing.
    auto reply = std::move(pending);
    pending = nullptr;
    if (reply) reply(answer);
  }

  std::vector<std::string> channels;
  std::vector<native_plugin::MethodCall> calls;
  // The default answer is a success envelope with no value, which the platform turns into nullopt.
  Bytes answer = StandardMethodCodec::encodeSuccessEnvelope();
  bool answerAtOnce = true;
  native_plugin::BinaryReply pending;
};

class MarlinxTest : public ::testing::Test {
 protected:
  base::WindowScope scope;
  FakeNativeSide native;
  // The platform is built over native, which is declared first, so every call in these tests
  // reaches the fake.
  marlinx::MethodChannelMarlinx platform{native};
};

}  // namespace

TEST_F(MarlinxTest, LaunchApplicationSendsExactlyThePath) {
  base::runToCompletion(platform.launchApplication(QStringLiteral("Adobe Photoshop 2024")));
  ASSERT_EQ(native.calls.size(), 1u);
  EXPECT_EQ(native.channels[0], "marlinx");
  EXPECT_EQ(native.calls[0].method, "launchApplication");
  // The arguments are a map holding the single key "path", with the path unchanged.
  EXPECT_EQ(native.calls[0].arguments, ChannelValue(native_plugin::ChannelMap{{"path", "Adobe Photoshop 2024"}}));
}

TEST_F(MarlinxTest, TheAnswerBecomesTextNoneOrAnError) {
  native.answer = StandardMethodCodec::encodeSuccessEnvelope("started");
  EXPECT_EQ(base::runToCompletion(platform.launchApplication("Photoshop")), QStringLiteral("started"));

  native.answer = StandardMethodCodec::encodeSuccessEnvelope();
  EXPECT_EQ(base::runToCompletion(platform.launchApplication("Photoshop")), std::nullopt);

  const struct {
    const char* name;
    Bytes answer;
    ChannelCallError::Kind kind;
    const char* code;
  } failures[] = {
      {"native error", StandardMethodCodec::encodeErrorEnvelope("launch_failed", "no app"),
       ChannelCallError::Kind::error, "launch_failed"},
      {"not implemented", {}, ChannelCallError::Kind::notImplemented, ""},
      {"answer of another type", StandardMethodCodec::encodeSuccessEnvelope(std::int32_t{1}),
       ChannelCallError::Kind::error, "unexpected_answer"},
      {"undecodable answer", {0, 99}, ChannelCallError::Kind::error, "malformed_reply"},
  };
  // A native error keeps its own code; empty reply bytes mean not implemented, with an empty code;
  // a success carrying an int instead of text gives "unexpected_answer"; and bytes that do not
  // decode give "malformed_reply".
  for (const auto& f : failures) {
    native.answer = f.answer;
    try {
      base::runToCompletion(platform.launchApplication("Photoshop"));
      // Reaching this line means the call returned instead of throwing.
      ADD_FAILURE() << f.name << ": no error";
    } catch (const ChannelCallError& e) {
      EXPECT_EQ(e.kind(), f.kind) << f.name;
      EXPECT_EQ(e.code(), QString::fromLatin1(f.code)) << f.name;
    }
  }
}

TEST_F(MarlinxTest, AnAnswerThatComesLaterCompletesTheCall) {
  native.answerAtOnce = false;
  native.answer = StandardMethodCodec::encodeSuccessEnvelope("later");
  // The timer fires while runToCompletion processes events, after send has stored the reply, so
  // the call can only complete through answerNow.
  QTimer::singleShot(0, [this] { native.answerNow(); });
  EXPECT_EQ(base::runToCompletion(platform.launchApplication("Photoshop")), QStringLiteral("later"));
}

TEST_F(MarlinxTest, AnAnswerAfterTheCallerDroppedItsTaskIsSafe) {
  native.answerAtOnce = false;
  native.answer = StandardMethodCodec::encodeSuccessEnvelope("for the dropped call");
  {
    auto task = platform.launchApplication("Photoshop");
    // The task has already run up to send, so a reply is waiting in pending.
    ASSERT_TRUE(native.pending);
  }  // the waiting task is destroyed here
  // The answer finds no task to resume (a resumed dead frame stops the sanitised test right here) ...
  native.answerNow();
  // ... and no later call takes it for its own: the channel answers the next one with the next answer.
  native.answerAtOnce = true;
  native.answer = StandardMethodCodec::encodeSuccessEnvelope("for the next call");
  // The next call receives its own answer, and a count of two calls shows the dropped call was
  // sent only once.
  EXPECT_EQ(base::runToCompletion(platform.launchApplication("Photoshop"), 1000), QStringLiteral("for the next call"));
  EXPECT_EQ(native.calls.size(), 2u);
}

TEST_F(MarlinxTest, TheFacadeForwardsToTheInstalledPlatform) {
  struct Recording : marlinx::MarlinxPlatform {
    QCoro::Task<std::optional<QString>> launchApplication(QString path) override {
      paths.push_back(path);
      co_return QStringLiteral("ok");
    }
    std::vector<QString> paths;
  };
  auto recording = std::make_shared<Recording>();
  // launchApplication on the facade goes to the installed instance; passing null is refused, so
  // the recording platform stays installed.
  marlinx::MarlinxPlatform::setInstance(recording);
  marlinx::MarlinxPlatform::setInstance(nullptr);  // refused
  EXPECT_EQ(base::runToCompletion(marlinx::MarlinX::launchApplication("Photoshop")), QStringLiteral("ok"));
  EXPECT_EQ(recording->paths, (std::vector<QString>{"Photoshop"}));
}

TEST_F(MarlinxTest, TheRealPluginLeavesLaunchApplicationUnimplemented) {
  // The plug-ins are loaded from the directory of the build-defined MARLINX_PLUGIN_PATH.
  ASSERT_TRUE(native_plugin::loadNativePlugins(QFileInfo(QStringLiteral(MARLINX_PLUGIN_PATH)).absolutePath()));
  // The window's default platform is the method channel over the window's plug-in host.
  ASSERT_NE(dynamic_cast<marlinx::MethodChannelMarlinx*>(&marlinx::MarlinxPlatform::instance()), nullptr);
  try {
    base::runToCompletion(marlinx::MarlinX::launchApplication("Adobe Photoshop 2024"));
    ADD_FAILURE() << "no error";
  } catch (const ChannelCallError& e) {
    // The real plug-in answers with not implemented rather than with a native error.
    EXPECT_TRUE(e.isNotImplemented());
  }
}
