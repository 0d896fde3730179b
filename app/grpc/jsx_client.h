#pragma once

#include <memory>
#include <string_view>

#include <QCoroTask>
#include <QString>

#include "app/grpc/grpc_channel.h"
#include "app/grpc/lumetra_link.grpc.pb.h"

namespace ps_link {

using JsxCommandClient = ::JsxCommand::Stub;

// Every window's client of the plug-in's JSX command service.
class JsxClient {
 public:
  static constexpr std::string_view kTypeName = "JsxClient";

  explicit JsxClient(std::unique_ptr<JsxCommandClient> client);

  // Has the plug-in run `script`; true when the call completed. The script's result comes back
  // through the callback file, not this answer.
  QCoro::Task<bool> docommand(QString script);

 private:
  std::shared_ptr<JsxCommandClient> client_;
};

void RegisterJsxClient(std::shared_ptr<grpc::Channel> channel);
// The same over a channel made when the client is first asked for.
void RegisterJsxClient(ChannelOpener openChannel);

}  // namespace ps_link
