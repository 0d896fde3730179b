/*
 * Sends one event name and data to the main window's event server and awaits the status on the UI
 * thread. Each call's context, request and response live in a shared OnEventCall that the
 * completion keeps alive, so the coroutine may be destroyed before gRPC answers. Both registration
 * functions give services_factory a builder whose channel is opened only when the builder runs.
 */
#include "app/grpc/ps_event_client.h"

#include <grpcpp/channel.h>
#include <grpcpp/client_context.h>

#include "app/grpc/ui_thread_status.h"
#include "app/grpc/window_secret.h"
#include "foundation/log_wrapper/log_x.h"
#include "foundation/services_wrapper/services_factory.h"

namespace ps_link {
namespace {
struct OnEventCall {
  grpc::ClientContext context;
  OnEventRequest request;
  OnEventResponse response;
  // The stub must outlive the call even if the window drops its client meanwhile.
  std::shared_ptr<PsEventClient> client;
};
}  // namespace

PsEvent::PsEvent(std::unique_ptr<PsEventClient> client) : client_(std::move(client)) {}

QCoro::Task<std::optional<OnEventResponse>> PsEvent::onEvent(QString name, QString data) {
  // Shared so that the completion callback, not the coroutine frame, decides when the context and
  // messages are freed.
  auto call = std::make_shared<OnEventCall>();
  call->client = client_;
  call->request.set_name(name.toStdString());
  call->request.set_data(data.toStdString());
  const QString secret = toolWindowSecret();
  // With no secret the call carries no metadata, and the server then answers only the plug-in's
  // event names.
  if (!secret.isEmpty()) call->context.AddMetadata(kWindowSecretMetadataKey, secret.toStdString());

  UiThreadStatus done;
  client_->async()->OnEvent(&call->context, &call->request, &call->response, done.callback(call));
  const grpc::Status status = co_await done.wait();
  if (!status.ok()) {
    LogX::e(QStringLiteral("Caught error: %1 (%2)")
                .arg(QString::fromStdString(status.error_message()))
                .arg(static_cast<int>(status.error_code())));
    co_return std::nullopt;
  }
  co_return call->response;
}

void RegisterPsEventClient(std::shared_ptr<grpc::Channel> channel) {
  RegisterPsEventClient([channel] { return channel; });
}

void RegisterPsEventClient(ChannelOpener openChannel) {
  services_factory::register_<PsEvent>(
      [open = std::move(openChannel)] { return std::make_shared<PsEvent>(::PsEvent::NewStub(open())); });
}

}  // namespace ps_link
