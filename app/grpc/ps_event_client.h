#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include <QCoroTask>
#include <QString>

#include "app/grpc/grpc_channel.h"
#include "app/grpc/lumetra_link.grpc.pb.h"

namespace ps_link {

using PsEventClient = ::PsEvent::Stub;

// A tool window's client of the main window's event server. Calls carry the window secret the hub
// gave this process, so the main window answers the window-channel requests.
class PsEvent {
 public:
  static constexpr std::string_view kTypeName = "PsEvent";

  explicit PsEvent(std::unique_ptr<PsEventClient> client);

  // The answer, or nothing after printing the failure (no server, transport error, error status).
  QCoro::Task<std::optional<OnEventResponse>> onEvent(QString name, QString data = QString());

 private:
  std::shared_ptr<PsEventClient> client_;
};

// Tool windows only: registers a builder of the one PsEvent of this window over `channel`.
void RegisterPsEventClient(std::shared_ptr<grpc::Channel> channel);
// The same over a channel made when the client is first asked for.
void RegisterPsEventClient(ChannelOpener openChannel);

}  // namespace ps_link
