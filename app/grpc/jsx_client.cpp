/*
 * Sends JSX scripts to the plug-in's JsxCommand service through the stub's callback API and awaits
 * completion through UiThreadStatus. The call's context, request and response live in a shared
 * DoCommandCall passed to the completion callback, which holds a reference to the stub as well.
 * Registration puts a factory into services_factory that builds the stub over a channel only when
 * the client is first requested.
 */
#include "app/grpc/jsx_client.h"

#include <grpcpp/channel.h>
#include <grpcpp/client_context.h>

#include "app/grpc/ui_thread_status.h"
#include "foundation/log_wrapper/log_x.h"
#include "foundation/services_wrapper/services_factory.h"

namespace ps_link {
namespace {
struct DoCommandCall {
  grpc::ClientContext context;
  DoCommandRequest request;
  DoCommandResponse response;
  // Keeps the stub alive for the whole call, together with its context and messages.
  std::shared_ptr<JsxCommandClient> client;
};
}  // namespace

JsxClient::JsxClient(std::unique_ptr<JsxCommandClient> client) : client_(std::move(client)) {}

QCoro::Task<bool> JsxClient::docommand(QString script) {
  auto call = std::make_shared<DoCommandCall>();
  call->client = client_;
  call->request.set_cmd("jsx");
  call->request.set_content(script.toStdString());

  UiThreadStatus done;
  client_->async()->DoCommand(&call->context, &call->request, &call->response, done.callback(call));
  const grpc::Status status = co_await done.wait();
  // The result depends only on the gRPC status; the plug-in's result and msg are only logged.
  if (!status.ok()) {
    LogX::e(QStringLiteral("Caught error: %1 (%2)")
                .arg(QString::fromStdString(status.error_message()))
                .arg(static_cast<int>(status.error_code())));
    co_return false;
  }
  LogX::d(QStringLiteral("jsx command answered %1 %2")
              .arg(call->response.result())
              .arg(QString::fromStdString(call->response.msg())));
  co_return true;
}

void RegisterJsxClient(std::shared_ptr<grpc::Channel> channel) {
  // Wraps a ready channel in an opener that always returns that same channel.
  RegisterJsxClient([channel] { return channel; });
}

void RegisterJsxClient(ChannelOpener openChannel) {
  // open() runs inside the factory, so no channel is made until the factory first builds the
  // client.
  services_factory::register_<JsxClient>(
      [open = std::move(openChannel)] { return std::make_shared<JsxClient>(::JsxCommand::NewStub(open())); });
}

}  // namespace ps_link
