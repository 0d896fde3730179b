/*
 * Wires gRPC for the two kinds of window. The main window creates its secret, serves
 * PsEventService and registers a JSX client; a tool window only registers clients whose channels
 * open lazily. prepareGrpcInBackground warms gRPC up once per process on a worker thread.
 */
#include "app/grpc/ps_link_startup.h"

#include <mutex>

#include <QThreadPool>

#include "app/grpc/grpc_channel.h"
#include "app/grpc/grpc_server.h"
#include "app/grpc/jsx_client.h"
#include "app/grpc/ps_event_client.h"
#include "app/grpc/ps_event_service.h"
#include "app/grpc/window_secret.h"
#include "foundation/base/worker_task.h"

namespace ps_link {

QCoro::Task<void> startMainWindowPsLink(QString jsxHost, int jsxPort, QString eventHost, int eventPort) {
  // Later calls to createWindowSecret return the existing secret, so the one PsEventService's
  // constructor asks for is this one.
  createWindowSecret();
  std::shared_ptr<grpc::Channel> jsxChannel = NewGrpcChannel(jsxHost, jsxPort);
  std::vector<std::shared_ptr<PsEventServiceBase>> services;
  services.push_back(std::make_shared<PsEventService>());
  co_await RegisterGrpcServer(std::move(services), eventHost, eventPort);
  // Registered only after the server has started; if RegisterGrpcServer raises, no JSX client is
  // registered.
  RegisterJsxClient(jsxChannel);
}

void startToolWindowPsLink(const QString& jsxHost, int jsxPort, const QString& eventHost, int eventPort) {
  // Many tool windows never call a peer, or only once the user acts: their channels wait for that.
  RegisterPsEventClient(grpcChannelOpener(eventHost, eventPort, kMaxEventMessageBytes));
  RegisterJsxClient(grpcChannelOpener(jsxHost, jsxPort));
}

void prepareGrpcInBackground() {
  static std::once_flag started;
  // call_once lets repeated calls from every window start the warm-up at most once.
  std::call_once(started, [] { base::workerPool().start([] { keepCallbackQueueForProcess(); }); });
}

}  // namespace ps_link
