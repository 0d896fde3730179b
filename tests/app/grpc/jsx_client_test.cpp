/*
 * Tests the JSX command client against an in-process gRPC callback server on a free loopback port.
 * The server records each request and answers with a chosen status. Further cases cover a channel
 * with nothing listening and the channel options. Each test registers a new client on a channel to
 * the port and awaits docommand, which answers true only when the call succeeds.
 */
#include <mutex>
#include <vector>

#include <grpcpp/security/server_credentials.h>
#include <grpcpp/server_builder.h>
#include <gtest/gtest.h>

#include "app/grpc/grpc_channel.h"
#include "app/grpc/jsx_client.h"
#include "foundation/base/async.h"
#include "foundation/services_wrapper/services_factory.h"
#include "tests/app/grpc/grpc_test_support.h"

namespace grpc_test {
namespace {

// A minimal JSX command peer: records what it received and answers with a fixed status.
class RecordingJsxService : public ::JsxCommand::CallbackService {
 public:
  grpc::Status answer = grpc::Status::OK;

  grpc::ServerUnaryReactor* DoCommand(grpc::CallbackServerContext* context, const DoCommandRequest* request,
                                      DoCommandResponse* response) override {
    {
      // Calls arrive on gRPC's threads while the test reads from its own, so both sides lock.
      std::lock_guard lock(mutex_);
      received_.push_back(*request);
    }
    response->set_result(0);
    response->set_msg("ok");
    auto* reactor = context->DefaultReactor();
    // The response body is filled even when answer is an error, so only the status separates the
    // cases.
    reactor->Finish(answer);
    return reactor;
  }

  std::vector<DoCommandRequest> received() {
    std::lock_guard lock(mutex_);
    return received_;
  }

 private:
  std::mutex mutex_;
  std::vector<DoCommandRequest> received_;
};

class JsxClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    port_ = freePort();
    grpc::ServerBuilder builder;
    int bound = 0;
    // bound receives the port actually bound, or 0 when binding failed; a port taken after
    // freePort() also fails the check below.
    builder.AddListeningPort(QStringLiteral("127.0.0.1:%1").arg(port_).toStdString(), grpc::InsecureServerCredentials(),
                             &bound);
    builder.RegisterService(&service_);
    server_ = builder.BuildAndStart();
    ASSERT_TRUE(server_ && bound == port_);
  }
  // Runs while service_ still exists; members are destroyed only after TearDown.
  void TearDown() override { server_->Shutdown(); }

  // Declared first, so it outlives the server and the service.
  base::WindowScope window_{0};
  RecordingJsxService service_;
  std::unique_ptr<grpc::Server> server_;
  int port_ = 0;
};

TEST_F(JsxClientTest, SendsTheScriptAsAJsxCommand) {
  ps_link::RegisterJsxClient(ps_link::NewGrpcChannel(kLoopback, port_));
  auto& client = services_factory::of<ps_link::JsxClient>();
  // Every lookup returns the one registered instance.
  EXPECT_EQ(&client, &services_factory::of<ps_link::JsxClient>());
  EXPECT_TRUE(base::runToCompletion(client.docommand(QStringLiteral("app.activeDocument.name;")), kWaitMs));
  const auto received = service_.received();
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].cmd(), "jsx");
  EXPECT_EQ(received[0].content(), "app.activeDocument.name;");
  EXPECT_EQ(received[0].parameter(), "");
}

TEST_F(JsxClientTest, AnErrorStatusFromThePlugInAnswersFalse) {
  service_.answer = grpc::Status(grpc::StatusCode::INTERNAL, "photoshop busy");
  ps_link::RegisterJsxClient(ps_link::NewGrpcChannel(kLoopback, port_));
  EXPECT_FALSE(
      base::runToCompletion(services_factory::of<ps_link::JsxClient>().docommand(QStringLiteral("x")), kWaitMs));
}

TEST(JsxClientWithoutPlugInTest, NothingListeningAnswersFalse) {
  base::WindowScope window(0);
  // A free port has no listener, so the call fails rather than answering.
  ps_link::RegisterJsxClient(ps_link::NewGrpcChannel(kLoopback, freePort()));
  EXPECT_FALSE(
      base::runToCompletion(services_factory::of<ps_link::JsxClient>().docommand(QStringLiteral("x")), kWaitMs));
}

TEST(GrpcChannelTest, OptionsPinTheRealValues) {
  const grpc::ChannelArguments arguments = ps_link::grpcChannelArguments();
  const grpc_channel_args args = arguments.c_channel_args();
  std::map<std::string, int> values;
  for (size_t i = 0; i < args.num_args; ++i) {
    // Only integer arguments are kept; an absent key reads as 0 through operator[].
    if (args.args[i].type == GRPC_ARG_INTEGER) values[args.args[i].key] = args.args[i].value.integer;
  }
  EXPECT_EQ(values[GRPC_ARG_CLIENT_IDLE_TIMEOUT_MS], 300000);
  EXPECT_EQ(values[GRPC_ARG_ENABLE_HTTP_PROXY], 0);
  EXPECT_LE(values[GRPC_ARG_MAX_RECONNECT_BACKOFF_MS], 2000);
  // gRPC reads this as the time one connection attempt may take: a short value fails handshakes on a busy machine.
  EXPECT_GE(values[GRPC_ARG_MIN_RECONNECT_BACKOFF_MS], 10000);
}

}  // namespace
}  // namespace grpc_test
