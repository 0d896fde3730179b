#pragma once

#include <optional>

#include <QCoroTask>
#include <QString>

#include "foundation/marlinx/marlinx_platform.h"
#include "native_plugin/client/binary_messenger.h"
#include "native_plugin/client/method_channel.h"

namespace marlinx {

// MarlinxPlatform over the "marlinx" method channel of the window's native plug-ins.
class MethodChannelMarlinx : public MarlinxPlatform {
 public:
  // `messenger` must outlive this object; the window's plug-in host does.
  explicit MethodChannelMarlinx(native_plugin::BinaryMessenger& messenger);

  const native_plugin::MethodChannel& methodChannel() const { return channel_; }

  // Sends "launchApplication" with {"path": path}. A native error, a not-implemented answer or an
  // answer that is neither text nor null completes the call with ChannelCallError.
  QCoro::Task<std::optional<QString>> launchApplication(QString path) override;

 private:
  native_plugin::MethodChannel channel_;
};

}  // namespace marlinx
