/*
 * Tests the method channel layer on a C plug-in engine. A host-side ApiBinaryMessenger and the
 * messenger of a plug-in registrar share one engine, so a MethodChannel call from the host is
 * encoded, passed through the engine and decoded for the handler on the plug-in side. That
 * handler's MethodResult is encoded back as an envelope for the caller's callbacks. Further tests
 * cover the raw C API's response ids, malformed bytes in either direction, a registrar owning its
 * plug-ins until the engine ends, and results answered late, dropped, or held past the engine.
 * Outcome records every answer in arrival order, which also shows when no second answer came.
 */
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "native_plugin/client/api_binary_messenger.h"
#include "native_plugin/client/method_channel.h"
#include "native_plugin/client/plugin.h"
#include "native_plugin/client/plugin_registrar_manager.h"
#include "native_plugin/client/standard_method_codec.h"
#include "native_plugin/plugin_api/lumetra_plugin_c_api.h"

using native_plugin::ApiBinaryMessenger;
using native_plugin::CallbackMethodResult;
using native_plugin::ChannelValue;
using native_plugin::MethodCall;
using native_plugin::MethodChannel;
using native_plugin::MethodResult;

namespace {

// What the calling side saw: every answer it was given, in order.
struct Outcome {
  // A single entry here also proves no further answer arrived.
  std::vector<std::string> answers;

  // Every call gets a fresh result whose callbacks capture this Outcome, so the Outcome must
  // outlive any answer to it.
  std::unique_ptr<MethodResult> result() {
    return std::make_unique<CallbackMethodResult>(
        [this](const ChannelValue& v) { answers.push_back("success " + native_plugin::describe(v)); },
        [this](const std::string& code, const std::string& message, const ChannelValue&) {
          answers.push_back("error " + code + " " + message);
        },
        [this] { answers.push_back("not implemented"); });
  }
};

// One host engine with a plug-in's registrar and the program's own messenger.
class ChannelTest : public ::testing::Test {
 protected:
  // The engine is null after destroyEngine, so it is destroyed here only if a test left it alive;
  // the wrapper still goes first.
  ~ChannelTest() override {
    host.reset();
    if (engine) LumetraPluginEngineDestroy(engine);
  }

  void destroyEngine() {
    host.reset();
    LumetraPluginEngineDestroy(engine);
    // Nulling the handle keeps the destructor from destroying the engine a second time.
    engine = nullptr;
  }

  native_plugin::PluginRegistrar& pluginSide() {
    // The manager maps the engine's C registrar handle for "TestPlugin" to its C++ registrar; the
    // dereference expects it to return one.
    return *native_plugin::PluginRegistrarManager::getInstance().getRegistrar(
        LumetraPluginEngineGetRegistrar(engine, "TestPlugin"));
  }

  // Declared before `host`, whose initialiser reads it.
  LumetraPluginEngineRef engine = LumetraPluginEngineCreate();
  std::unique_ptr<ApiBinaryMessenger> host =
      std::make_unique<ApiBinaryMessenger>(LumetraPluginEngineGetMessenger(engine));
};

}  // namespace

TEST_F(ChannelTest, CallReachesTheHandlerAndTheAnswerComesBack) {
  std::optional<MethodCall> seen;
  MethodChannel(*pluginSide().messenger(), "echo")
      .setMethodCallHandler([&](const MethodCall& call, std::unique_ptr<MethodResult> result) {
        seen = call;
        // Echoing the arguments back lets the caller's answer show what the handler received.
        result->success(call.arguments);
      });
  // The plug-in's channel object is gone; its handler stays with the messenger.
  Outcome outcome;
  MethodChannel(*host, "echo")
      .invokeMethod("ping", native_plugin::ChannelMap{{"n", std::int32_t{3}}}, outcome.result());

  ASSERT_TRUE(seen);
  EXPECT_EQ(seen->method, "ping");
  // An int32 is described without a suffix ("3"), while an int64 is described as "42L" in a later
  // test.
  EXPECT_EQ(outcome.answers, (std::vector<std::string>{"success {\"n\": 3}"}));
}

TEST_F(ChannelTest, AResultIsAnsweredOnceAndRefusesAnySecondAnswer) {
  std::vector<bool> accepted;
  MethodChannel(*pluginSide().messenger(), "twice")
      .setMethodCallHandler([&](const MethodCall&, std::unique_ptr<MethodResult> result) {
        // Only the first answer is accepted and delivered; each later success, error or
        // notImplemented returns false and reaches no caller.
        accepted.push_back(result->success("first"));
        accepted.push_back(result->error("late", "second"));
        accepted.push_back(result->notImplemented());
        accepted.push_back(result->success("third"));
      });
  Outcome outcome;
  MethodChannel(*host, "twice").invokeMethod("go", nullptr, outcome.result());

  EXPECT_EQ(accepted, (std::vector<bool>{true, false, false, false}));
  EXPECT_EQ(outcome.answers, (std::vector<std::string>{"success \"first\""}));
}

TEST_F(ChannelTest, TheRuntimeRefusesASecondResponseToOneMessage) {
  std::uint64_t id = 0;
  LumetraMessengerRef messenger = LumetraPluginEngineGetMessenger(engine);
  // This uses the raw C API with no codec: the callback only records the response id that the
  // runtime gave the message.
  LumetraMessengerSetCallback(
      messenger, "raw",
      [](LumetraMessengerRef, const LumetraChannelMessage* message, void* user) {
        *static_cast<std::uint64_t*>(user) = message->responseId;
      },
      &id);
  int replies = 0;
  LumetraMessengerSend(
      messenger, "raw", nullptr, 0,
      [](LumetraReplyStatus, const uint8_t*, size_t, void* user) { ++*static_cast<int*>(user); }, &replies);
  // The bytes {0, 0} form a success envelope carrying null, so the caller's reply callback runs
  // once.
  const std::uint8_t answer[] = {0, 0};
  EXPECT_TRUE(LumetraMessengerSendResponse(messenger, id, answer, sizeof answer));
  EXPECT_FALSE(LumetraMessengerSendResponse(messenger, id, answer, sizeof answer));
  // An id the runtime never handed out is refused as well.
  EXPECT_FALSE(LumetraMessengerSendResponse(messenger, id + 1000, answer, sizeof answer));
  EXPECT_EQ(replies, 1);
}

TEST_F(ChannelTest, AnswersMayComeLaterAndAnUnansweredResultEndsAsNotImplemented) {
  std::unique_ptr<MethodResult> held;
  MethodChannel(*pluginSide().messenger(), "later")
      .setMethodCallHandler([&](const MethodCall& call, std::unique_ptr<MethodResult> result) {
        // Moving the result out keeps it alive past the handler, so its caller gets nothing yet.
        // The result for "drop" is destroyed unanswered when the handler returns, and that
        // destruction answers "not implemented".
        if (call.method == "hold") held = std::move(result);
        // "drop" lets its result go without an answer.
      });
  Outcome later;
  Outcome dropped;
  MethodChannel(*host, "later").invokeMethod("hold", nullptr, later.result());
  MethodChannel(*host, "later").invokeMethod("drop", nullptr, dropped.result());

  EXPECT_TRUE(later.answers.empty());
  EXPECT_EQ(dropped.answers, (std::vector<std::string>{"not implemented"}));
  held->success(std::int64_t{42});
  EXPECT_EQ(later.answers, (std::vector<std::string>{"success 42L"}));
}

TEST_F(ChannelTest, AChannelWithoutHandlerAnswersNotImplemented) {
  Outcome outcome;
  MethodChannel(*host, "nobody").invokeMethod("anything", nullptr, outcome.result());
  EXPECT_EQ(outcome.answers, (std::vector<std::string>{"not implemented"}));

  // A removed handler is gone too.
  MethodChannel channel(*pluginSide().messenger(), "gone");
  channel.setMethodCallHandler([](const MethodCall&, std::unique_ptr<MethodResult> r) { r->success(); });
  // Setting a null handler removes the earlier one, so calls on "gone" fall through like calls on
  // a channel with no handler.
  channel.setMethodCallHandler(nullptr);
  Outcome removed;
  MethodChannel(*host, "gone").invokeMethod("anything", nullptr, removed.result());
  EXPECT_EQ(removed.answers, (std::vector<std::string>{"not implemented"}));
}

TEST_F(ChannelTest, BytesThatAreNoMethodCallNeverReachTheHandler) {
  int handled = 0;
  MethodChannel(*pluginSide().messenger(), "strict")
      .setMethodCallHandler([&](const MethodCall&, std::unique_ptr<MethodResult> result) {
        ++handled;
        result->success();
      });
  std::optional<native_plugin::MethodReply> reply;
  // Type byte 7 (text) declares 200 bytes but only one follows, so decoding fails. The channel
  // answers with an error envelope coded "malformed_method_call" without calling the handler.
  host->send("strict", {7, 200, 'x'}, [&](std::vector<std::uint8_t> bytes) {
    reply = native_plugin::StandardMethodCodec::decodeEnvelope(bytes);
  });
  EXPECT_EQ(handled, 0);
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->kind, native_plugin::MethodReply::Kind::error);
  EXPECT_EQ(reply->errorCode, "malformed_method_call");
}

TEST_F(ChannelTest, AMalformedReplyReachesTheCallerAsAnError) {
  LumetraMessengerSetCallback(
      LumetraPluginEngineGetMessenger(engine), "garbled",
      [](LumetraMessengerRef messenger, const LumetraChannelMessage* message, void*) {
        const std::uint8_t junk[] = {9, 9, 9};
        // The bytes {9, 9, 9} are no valid envelope, so the caller's error callback gets a code
        // starting "malformed_reply" and exactly one answer.
        LumetraMessengerSendResponse(messenger, message->responseId, junk, sizeof junk);
      },
      nullptr);
  Outcome outcome;
  MethodChannel(*host, "garbled").invokeMethod("x", nullptr, outcome.result());
  ASSERT_EQ(outcome.answers.size(), 1u);
  EXPECT_EQ(outcome.answers[0].rfind("error malformed_reply", 0), 0u) << outcome.answers[0];
}

namespace {
// Counts live instances through the shared integer, so the test can see when the registrar
// destroys its plug-ins.
struct CountedPlugin : native_plugin::Plugin {
  explicit CountedPlugin(int& alive) : alive_(alive) { ++alive_; }
  ~CountedPlugin() override { --alive_; }
  int& alive_;
};
}  // namespace

TEST_F(ChannelTest, TheRegistrarOwnsItsPluginsUntilTheEngineEnds) {
  auto& manager = native_plugin::PluginRegistrarManager::getInstance();
  const std::size_t before = manager.registrarCount();
  int alive = 0;
  LumetraPluginRegistrarRef handle = LumetraPluginEngineGetRegistrar(engine, "Owner");
  native_plugin::PluginRegistrar* registrar = manager.getRegistrar(handle);
  ASSERT_NE(registrar, nullptr);
  // The plug-in's name asked for again is the same handle, which keeps its one registrar object.
  ASSERT_EQ(LumetraPluginEngineGetRegistrar(engine, "Owner"), handle);
  ASSERT_EQ(manager.getRegistrar(handle), registrar);
  EXPECT_NE(manager.getRegistrar(LumetraPluginEngineGetRegistrar(engine, "Other")), registrar);
  registrar->addPlugin(std::make_unique<CountedPlugin>(alive));
  manager.getRegistrar(handle)->addPlugin(std::make_unique<CountedPlugin>(alive));
  EXPECT_EQ(alive, 2);
  // The count grows by two because both "Owner" and "Other" got registrars.
  EXPECT_EQ(manager.registrarCount(), before + 2);

  destroyEngine();
  // Destroying the engine destroys both plug-ins and removes both registrars from the manager.
  EXPECT_EQ(alive, 0);
  EXPECT_EQ(manager.registrarCount(), before);
}

TEST_F(ChannelTest, AResultHeldPastTheEngineAnswersNobody) {
  std::unique_ptr<MethodResult> held;
  MethodChannel(*pluginSide().messenger(), "keep")
      .setMethodCallHandler([&](const MethodCall&, std::unique_ptr<MethodResult> result) { held = std::move(result); });
  Outcome outcome;
  MethodChannel(*host, "keep").invokeMethod("x", nullptr, outcome.result());
  destroyEngine();

  // The sender went with its engine: the late answer is accepted by the result but reaches no one.
  EXPECT_TRUE(held->success("late"));
  EXPECT_TRUE(outcome.answers.empty());
  held.reset();
}
