/*
 * Tests the tool window's side of the window channel against a live main window. GrpcWindowChannel
 * calls go through a registered PsEvent client, over real gRPC on loopback, to the main window's
 * server; the fixture's provider_ supplies and records the answers. The fixture adopts the window
 * secret through ToolWindowSecret before SetUp runs, then opens the tool window's scope and points
 * the client at port_. The tests check decoded answers, usage-log delivery, and the outcome of
 * each failing call: a malformed element, a missing secret, a message over the cap, or no server
 * at all. Every awaited call goes through base::runToCompletion, bounded by kWaitMs.
 */
#include <map>
#include <optional>
#include <vector>

#include <gtest/gtest.h>
#include <QProcessEnvironment>

#include "app/grpc/grpc_channel.h"
#include "app/grpc/grpc_server.h"
#include "app/grpc/grpc_window_channel.h"
#include "app/grpc/ps_event_client.h"
#include "app/grpc/ps_event_service.h"
#include "app/grpc/ps_link_startup.h"
#include "app/grpc/window_secret.h"
#include "app/manager/art_style_manager.h"
#include "foundation/base/async.h"
#include "foundation/services_wrapper/services_factory.h"
#include "tests/app/grpc/grpc_test_support.h"

namespace grpc_test {
namespace {

using ps_link::GrpcWindowChannel;

// A tool window started by the hub with the secret in its environment, which it takes at its start.
class ToolWindowSecret {
 public:
  // The variable is set before adoptToolWindowSecret because adoption reads it at the moment of
  // the call. A later test shows that afterwards the variable is gone from the environment, so
  // only the adopted copy is left.
  explicit ToolWindowSecret(const QString& secret) {
    qputenv(ps_link::kWindowSecretEnvironmentVariable, secret.toUtf8());
    ps_link::adoptToolWindowSecret();
  }
  ~ToolWindowSecret() { forget(); }
  // Adopts again from an environment without the variable, which replaces the secret adopted
  // earlier. Being static, it lets a test drop the secret partway through; the destructor repeats
  // it so no later test inherits this one's secret.
  static void forget() {
    qunsetenv(ps_link::kWindowSecretEnvironmentVariable);
    ps_link::adoptToolWindowSecret();
  }
};

// The main window with its server, and a tool window (its own scope) whose PsEvent client talks
// to it over real gRPC on loopback.
class WindowChannelTest : public MainWindowFixture {
 protected:
  // MainWindowFixture::SetUp runs first because the client is pointed at the port_ it provides.
  // The tool window's scope (id 3) is opened before its PsEvent client is registered on a fresh
  // loopback channel.
  void SetUp() override {
    MainWindowFixture::SetUp();
    toolScope_ = std::make_unique<base::WindowScope>(3);
    ps_link::RegisterPsEventClient(ps_link::NewGrpcChannel(kLoopback, port_));
  }
  // Undoes SetUp in reverse: the tool window's scope goes before the main window fixture is torn
  // down.
  void TearDown() override {
    toolScope_.reset();
    MainWindowFixture::TearDown();
  }

  // As a member, this is built and the secret adopted when the fixture is constructed, before
  // SetUp, and it is forgotten after TearDown. createWindowSecret gives one value per run, so the
  // tool window holds the same secret as the main window.
  ToolWindowSecret secret_{ps_link::createWindowSecret()};
  std::unique_ptr<base::WindowScope> toolScope_;
};

// Flipping provider_->generating between two calls shows the answer is asked for on every call
// rather than kept from the first.
TEST_F(WindowChannelTest, RoundTripReadsTheMainWindowsState) {
  EXPECT_TRUE(base::runToCompletion(GrpcWindowChannel::checkAIIsGenerating(), kWaitMs));
  provider_->generating = false;
  EXPECT_FALSE(base::runToCompletion(GrpcWindowChannel::checkAIIsGenerating(), kWaitMs));

  // The lists arrive as records; the style categories also become the window's style list.
  const std::vector<MixType> styles = base::runToCompletion(GrpcWindowChannel::getMixStyleList(), kWaitMs);
  // The provider's default list has two entries; the second one, id 2 named oil, is checked field
  // by field.
  ASSERT_EQ(styles.size(), 2u);
  EXPECT_EQ(styles[1].id, 2);
  EXPECT_EQ(styles[1].name, QStringLiteral("oil"));
  // Rebuilds JSON from what ArtStyleManager now holds, to show that getMixStyleList stored the
  // received list there as well.
  Json stored = Json::array();
  for (const MixType& type : ArtStyleManager::instance().styleTypes) stored.push_back(type.toJson());
  EXPECT_EQ(stored, provider_->mixStyleList());
  const std::vector<PromptTypeItem> prompts = base::runToCompletion(GrpcWindowChannel::getPromptTypeList(), kWaitMs);
  ASSERT_EQ(prompts.size(), 1u);
  EXPECT_EQ(prompts[0].name, QStringLiteral("scene"));
  ASSERT_EQ(prompts[0].sub.size(), 1u);
  EXPECT_EQ(prompts[0].sub[0].id, 31);
  // Converting the decoded record back gives the provider's raw element again, so decoding drops
  // no field.
  EXPECT_EQ(prompts[0].toJson(), provider_->promptTypeList()[0]);

  const Json params = base::runToCompletion(GrpcWindowChannel::getCommonParams(), kWaitMs);
  // The comparison is on the exact serialized text, so both the key order and the empty token are
  // part of the expectation.
  EXPECT_EQ(params.dump(), R"({"appversion":"4","token":"","lang":"en"})");
}

// The manager first holds one entry, kept with id 9. Two bad answers follow, and neither may
// replace it.
TEST_F(WindowChannelTest, AListElementThatDoesNotReadRaisesAndStoresNothing) {
  ArtStyleManager::instance().setMixTypeList({MixType{QStringLiteral("kept"), 9}});
  // The second element's id is the string "2", not a number, so the list fails to read even though
  // the first element is valid.
  provider_->mixStyles_ = Json::array({Json{{"id", 1}, {"name", "ink"}}, Json{{"id", "2"}, {"name", "oil"}}});
  EXPECT_ANY_THROW(base::runToCompletion(GrpcWindowChannel::getMixStyleList(), kWaitMs));
  // An object where an array is expected must raise WindowChannelError specifically, whereas the
  // bad element above may raise any exception.
  provider_->mixStyles_ = Json{{"id", 1}};
  EXPECT_THROW(base::runToCompletion(GrpcWindowChannel::getMixStyleList(), kWaitMs), ps_link::WindowChannelError);
  // After both failures the stored list is still the single entry with id 9, so a failed read does
  // not store even the elements that did read.
  ASSERT_EQ(ArtStyleManager::instance().styleTypes.size(), 1u);
  EXPECT_EQ(ArtStyleManager::instance().styleTypes[0].id, 9);
}

TEST_F(WindowChannelTest, CurrentOperationWords) {
  struct Case {
    const char* word;
    AIOperateKey expected;
  };
  for (const Case& c : {Case{"expand_pic", AIOperateKey::expand_pic}, Case{"art_fusion", AIOperateKey::art_fusion},
                        Case{"text_to_pic", AIOperateKey::text_to_pic},
                        // An unknown word reads as repaint.
                        Case{"no_such_operation", AIOperateKey::repaint}, Case{"", AIOperateKey::repaint}}) {
    SCOPED_TRACE(c.word);
    // The provider answers with this word. Compare the test without a main window: there, getting
    // no answer at all gives text_to_pic, while an unknown answered word gives repaint.
    provider_->operate = QString::fromLatin1(c.word);
    EXPECT_EQ(base::runToCompletion(GrpcWindowChannel::getCurrentAIOperate(), kWaitMs), c.expected);
  }
}

TEST_F(WindowChannelTest, SendAliLogReachesTheMainWindowsUsageLog) {
  // sendAliLog returns nothing to wait on, so the test pumps events until the provider has
  // recorded both logs.
  GrpcWindowChannel::sendAliLog(QStringLiteral("download"), QStringLiteral("2"));
  GrpcWindowChannel::sendAliLog(QStringLiteral("copy"));
  ASSERT_TRUE(base::processEventsUntil([&] { return provider_->aliLogs.size() == 2; }, kWaitMs));
  // Two calls in flight at once may arrive in either order.
  std::map<QString, std::optional<QString>> received;
  // Keying the records by event name makes the comparison independent of their order of arrival.
  for (const auto& log : provider_->aliLogs) received[log.event] = log.value;
  EXPECT_EQ(received, (std::map<QString, std::optional<QString>>{{QStringLiteral("download"), QStringLiteral("2")},
                                                                 {QStringLiteral("copy"), std::nullopt}}));
  // aliLogData puts the event under "e" and the value under "ev"; a missing value becomes JSON
  // null rather than being left out.
  EXPECT_EQ(GrpcWindowChannel::aliLogData(QStringLiteral("copy"), std::nullopt).dump(), R"({"e":"copy","ev":null})");
}

TEST_F(WindowChannelTest, TheSecretLeavesTheEnvironmentAndStillTravelsWithEachCall) {
  // Programs this window starts inherit its environment; the secret is no longer there.
  EXPECT_FALSE(qEnvironmentVariableIsSet(ps_link::kWindowSecretEnvironmentVariable));
  // QProcessEnvironment::systemEnvironment is checked as well as qEnvironmentVariableIsSet, so the
  // variable is absent from both views of the process environment. Even so, the call below is
  // answered, so the adopted secret still travels with it.
  EXPECT_FALSE(QProcessEnvironment::systemEnvironment().contains(
      QString::fromLatin1(ps_link::kWindowSecretEnvironmentVariable)));
  EXPECT_TRUE(base::runToCompletion(GrpcWindowChannel::checkAIIsGenerating(), kWaitMs));
}

TEST_F(WindowChannelTest, WithoutTheSecretTheAnswerIsNotTheExpectedObjectAndRaises) {
  // Once the secret is dropped, these calls raise WindowChannelError. When no server answers at
  // all, the same operations give defaults instead (see the test without a main window).
  ToolWindowSecret::forget();
  EXPECT_THROW(base::runToCompletion(GrpcWindowChannel::getCommonParams(), kWaitMs), ps_link::WindowChannelError);
  EXPECT_THROW(base::runToCompletion(GrpcWindowChannel::checkAIIsGenerating(), kWaitMs), ps_link::WindowChannelError);
}

// The tool window's channel as its start-up makes it: answers and requests over the event cap are
// refused by gRPC, the window takes its default and the next call works.
TEST_F(WindowChannelTest, CallsOverTheMessageCapGiveTheDefault) {
  // startToolWindowPsLink builds the link as the tool window's start-up does: its own server on a
  // free port, and a client to the main window on port_.
  base::WindowScope window(5);
  ps_link::startToolWindowPsLink(kLoopback, freePort(), kLoopback, port_);
  Json many = Json::array();
  // The loop condition is checked only before each batch of 1000 entries, so the list ends just
  // over kMaxEventMessageBytes, by less than one batch. For example, if 1000 entries are still
  // under the cap, a second batch is added and the check runs again.
  for (int i = 0; many.dump().size() <= std::size_t(ps_link::kMaxEventMessageBytes); ++i) {
    for (int k = 0; k < 1000; ++k) many.push_back(Json{{"name", "style " + std::to_string(i * 1000 + k)}, {"id", k}});
  }
  provider_->mixStyles_ = many;
  // The oversized answer is refused, and getMixStyleList gives an empty list instead of raising.
  EXPECT_TRUE(base::runToCompletion(GrpcWindowChannel::getMixStyleList(), kWaitMs).empty());

  // The event name alone is kMaxEventMessageBytes characters, so with its wrapping the request is
  // over the cap and must never reach the provider.
  GrpcWindowChannel::sendAliLog(QString(ps_link::kMaxEventMessageBytes, QLatin1Char('e')));
  provider_->mixStyles_ = Json::array({Json{{"name", "ink"}, {"id", 1}}});
  // A small answer straight after both refusals comes through, so a refused message does not spoil
  // the channel.
  EXPECT_EQ(base::runToCompletion(GrpcWindowChannel::getMixStyleList(), kWaitMs).size(), 1u);
  GrpcWindowChannel::sendAliLog(QStringLiteral("open"));
  ASSERT_TRUE(base::processEventsUntil([&] { return !provider_->aliLogs.empty(); }, kWaitMs));
  base::processEventsUntil([] { return false; }, 50);  // let a wrongly delivered event show up
  // Exactly one record, open, proves the oversized log was dropped rather than merely delayed.
  ASSERT_EQ(provider_->aliLogs.size(), 1u);
  EXPECT_EQ(provider_->aliLogs[0].event, QStringLiteral("open"));
}

TEST_F(WindowChannelTest, ACallWithoutDataSendsEmptyData) {
  auto client = services_factory::ofShared<ps_link::PsEvent>();
  const std::optional<OnEventResponse> answer =
      base::runToCompletion(client->onEvent(QStringLiteral("sendAliLog")), kWaitMs);
  // The main window saw empty data: not a JSON object, so it failed the call.
  EXPECT_FALSE(answer.has_value());
  // Event x is sent with the same empty data yet is answered with success, so the rejection above
  // comes from sendAliLog's handling of that data alone.
  const std::optional<OnEventResponse> other = base::runToCompletion(client->onEvent(QStringLiteral("x")), kWaitMs);
  ASSERT_TRUE(other.has_value());
  EXPECT_EQ(other->result(), 0);
  EXPECT_EQ(other->msg(), "success");
}

// The tool window alone: the main window is not running.
TEST(WindowChannelWithoutMainWindowTest, EveryOperationGivesItsDefault) {
  // Scope 3 with a client aimed at a free port where nothing listens, so every call fails to
  // connect.
  base::WindowScope toolWindow(3);
  ps_link::RegisterPsEventClient(ps_link::NewGrpcChannel(kLoopback, freePort()));
  EXPECT_FALSE(base::runToCompletion(GrpcWindowChannel::checkAIIsGenerating(), kWaitMs));
  EXPECT_TRUE(base::runToCompletion(GrpcWindowChannel::getMixStyleList(), kWaitMs).empty());
  // With no answer, the current operation defaults to text_to_pic. When the main window answers
  // with an unknown word, it reads as repaint instead.
  EXPECT_EQ(base::runToCompletion(GrpcWindowChannel::getCurrentAIOperate(), kWaitMs), AIOperateKey::text_to_pic);
  EXPECT_TRUE(base::runToCompletion(GrpcWindowChannel::getPromptTypeList(), kWaitMs).empty());
  // The common parameters default to an empty JSON object, not a null value.
  EXPECT_EQ(base::runToCompletion(GrpcWindowChannel::getCommonParams(), kWaitMs), Json::object());
  auto client = services_factory::ofShared<ps_link::PsEvent>();
  // A raw onEvent call reports the failure as an empty optional rather than an exception.
  EXPECT_FALSE(base::runToCompletion(client->onEvent(QStringLiteral("selection")), kWaitMs).has_value());
  GrpcWindowChannel::sendAliLog(QStringLiteral("lost"));  // must not raise
  base::processEventsUntil([] { return false; }, 50);
}

TEST(WindowChannelWithoutMainWindowTest, ACommandWorksSoonAfterTheServerComesUp) {
  // The channel failed once (nothing listening); the short back-off lets a later call through.
  base::WindowScope mainWindow(0);
  const int port = freePort();
  // The port is free when chosen and nothing listens yet, so the first call below fails and
  // nullopt comes back.
  ps_link::RegisterPsEventClient(ps_link::NewGrpcChannel(kLoopback, port));
  auto client = services_factory::ofShared<ps_link::PsEvent>();
  EXPECT_FALSE(base::runToCompletion(client->onEvent(QStringLiteral("x")), kWaitMs).has_value());
  std::vector<std::shared_ptr<ps_link::PsEventServiceBase>> services;
  services.push_back(std::make_shared<ps_link::PsEventService>());
  // A server is started on that same port only after the failure, so a later success shows the
  // channel recovers.
  base::runToCompletion(ps_link::RegisterGrpcServer(std::move(services), kLoopback, port), kWaitMs);
  bool answered = false;
  // Each attempt is itself bounded by kWaitMs. The loop retries until one call is answered or the
  // outer kWaitMs runs out.
  ASSERT_TRUE(base::processEventsUntil(
      [&] {
        answered = base::runToCompletion(client->onEvent(QStringLiteral("x")), kWaitMs).has_value();
        return answered;
      },
      kWaitMs));
}

}  // namespace
}  // namespace grpc_test
