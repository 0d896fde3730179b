/*
 * Takes each OnEvent call on a gRPC thread, records it in the pending set under the mutex and
 * posts it to the UI thread. There serve awaits the subclass's onEvent and finishes the call.
 * finish is where calls end: the finished flag, set under the mutex, lets closeCalls and serve
 * race without finishing a reactor twice. Once closeCalls has run, new calls are refused with
 * UNAVAILABLE.
 */
#include "app/grpc/ps_event_service_base.h"

#include <QMetaObject>

#include "app/grpc/window_secret.h"

namespace ps_link {
namespace {
QString metadataValue(const grpc::CallbackServerContext& context, const char* key) {
  const auto& metadata = context.client_metadata();
  auto it = metadata.find(key);
  if (it == metadata.end()) return QString();
  return QString::fromUtf8(it->second.data(), static_cast<qsizetype>(it->second.size()));
}
}  // namespace

PsEventServiceBase::PsEventServiceBase() : uiReceiver_(std::make_unique<QObject>()) {}

PsEventServiceBase::~PsEventServiceBase() { closeCalls(); }

void PsEventServiceBase::closeCalls() {
  // The set is copied under the lock and the calls are finished outside it, because finish takes
  // the same mutex.
  std::set<std::shared_ptr<Pending>> open;
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
    open = pending_;
  }
  for (const auto& pending : open)
    finish(pending, grpc::Status(grpc::StatusCode::CANCELLED, "window closing"), nullptr);
}

grpc::ServerUnaryReactor* PsEventServiceBase::OnEvent(grpc::CallbackServerContext* context,
                                                      const OnEventRequest* request, OnEventResponse* response) {
  grpc::ServerUnaryReactor* reactor = context->DefaultReactor();
  auto pending = std::make_shared<Pending>();
  pending->reactor = reactor;
  pending->request = request;
  pending->response = response;
  pending->call.peer = QString::fromStdString(context->peer());
  // An absent key gives an empty secret, which isWindowSecret never accepts.
  pending->call.windowSecret = metadataValue(*context, kWindowSecretMetadataKey);
  {
    std::lock_guard lock(mutex_);
    if (closed_) {
      reactor->Finish(grpc::Status(grpc::StatusCode::UNAVAILABLE, "window closing"));
      return reactor;
    }
    pending_.insert(pending);
  }
  // Posted to uiReceiver_, so a hand-over still queued when the service is destroyed goes with the
  // receiver instead of running.
  QMetaObject::invokeMethod(
      uiReceiver_.get(), [this, pending] { base::launch(serve(pending), QStringLiteral("ps event call")); },
      Qt::QueuedConnection);
  return reactor;
}

QCoro::Task<void> PsEventServiceBase::serve(std::shared_ptr<Pending> pending) {
  const base::LifetimeGuard alive = lifetime_.guard();
  OnEventResponse answer;
  grpc::Status status;
  try {
    answer = co_await onEvent(pending->call, *pending->request);
  } catch (const PsEventRequestError& e) {
    status = grpc::Status(grpc::StatusCode::INVALID_ARGUMENT, e.what());
  } catch (const std::exception& e) {
    // Any other exception becomes INTERNAL, carrying its text.
    status = grpc::Status(grpc::StatusCode::INTERNAL, e.what());
  }
  if (!alive) co_return;  // closeCalls answered it
  finish(pending, status, status.ok() ? &answer : nullptr);
}

void PsEventServiceBase::finish(const std::shared_ptr<Pending>& pending, const grpc::Status& status,
                                const OnEventResponse* answer) {
  {
    std::lock_guard lock(mutex_);
    // A call already ended by closeCalls is skipped, so a late answer from serve is dropped.
    if (pending->finished) return;
    pending->finished = true;
    pending_.erase(pending);
  }
  // The response is written only on success; an error status leaves it untouched.
  if (answer) *pending->response = *answer;
  pending->reactor->Finish(status);
}

}  // namespace ps_link
