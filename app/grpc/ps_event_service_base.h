#pragma once

#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>

#include <QCoroTask>
#include <QObject>
#include <QString>

#include "app/grpc/lumetra_link.grpc.pb.h"
#include "foundation/base/async.h"

namespace ps_link {

// What the server knows of one caller of "/PsEvent/OnEvent".
struct PsEventCall {
  QString peer;
  // The window secret the caller presented in its metadata; "" when none.
  QString windowSecret;
};

// Raised by an implementation for a request it cannot take; the call ends with INVALID_ARGUMENT.
class PsEventRequestError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Server side of the PsEvent service. gRPC hands each call over on its own threads; this moves it
// to the UI thread, awaits onEvent there and answers.
class PsEventServiceBase : public ::PsEvent::CallbackService {
 public:
  PsEventServiceBase();
  ~PsEventServiceBase() override;

  virtual QCoro::Task<OnEventResponse> onEvent(PsEventCall call, OnEventRequest request) = 0;

  // Ends every call not answered yet with CANCELLED and refuses later ones. The server calls this
  // before it shuts down, since shutting down waits for every call to be answered and the UI
  // thread that would answer them is the one shutting down.
  void closeCalls();

 private:
  struct Pending {
    grpc::ServerUnaryReactor* reactor = nullptr;
    const OnEventRequest* request = nullptr;
    OnEventResponse* response = nullptr;
    PsEventCall call;
    bool finished = false;
  };

  grpc::ServerUnaryReactor* OnEvent(grpc::CallbackServerContext* context, const OnEventRequest* request,
                                    OnEventResponse* response) override;
  QCoro::Task<void> serve(std::shared_ptr<Pending> pending);
  void finish(const std::shared_ptr<Pending>& pending, const grpc::Status& status, const OnEventResponse* answer);

  std::mutex mutex_;
  bool closed_ = false;
  std::set<std::shared_ptr<Pending>> pending_;
  // Receiver of the hand-overs: work still queued for the UI thread dies with the service.
  std::unique_ptr<QObject> uiReceiver_;
  base::Lifetime lifetime_;
};

}  // namespace ps_link
