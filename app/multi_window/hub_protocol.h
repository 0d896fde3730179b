#pragma once

#include <stdexcept>
#include <vector>

#include <QList>
#include <QString>

#include "app/multi_window/method_call.h"
#include "app/multi_window/window_operation.h"
#include "foundation/base/json.h"

// The messages between the hub in the main window and the tool windows. Every message is a JSON
// object with a "type"; readers are strict and throw ProtocolError, and whoever reads drops the
// connection it came from.
namespace multi_window::protocol {

class ProtocolError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Tool window -> hub.
inline constexpr char kRegister[] = "register";  // {"windowId", "token"}
inline constexpr char kCall[] = "call";          // {"to", "method", "arguments"}; hub -> window: {"from", ...}
inline constexpr char kOpen[] = "open";          // {"windowId", "argumentText", "setup": [operation]}
inline constexpr char kControl[] = "control";    // {"to", "op"}; hub -> window: {"op"}
// Hub -> tool window.
inline constexpr char kRegistered[] = "registered";  // {"windowId"}
inline constexpr char kRefused[] = "refused";        // {"reason"}
inline constexpr char kWindows[] = "windows";        // {"ids"}: the open tool windows

QString typeOf(const Json& message);

// `token` is the one-time registration token the hub gave the window's process when it started it.
Json registerMessage(int windowId, const QString& token);
struct Registration {
  int windowId = 0;
  QString token;  // "" when the message carries none
};
Registration readRegister(const Json& message);

Json registeredMessage(int windowId);
Json refusedMessage(const QString& reason);
QString readRefused(const Json& message);

// A call as a window sends it: the sender is not part of it, the hub adds it.
Json callMessage(int toWindowId, const MethodCall& call);
struct OutgoingCall {
  int toWindowId = 0;
  MethodCall call;
};
OutgoingCall readCall(const Json& message);

// A call as the hub delivers it, stamped with the sender the hub knows.
Json deliveredCallMessage(int fromWindowId, const MethodCall& call);
struct DeliveredCall {
  int fromWindowId = 0;
  MethodCall call;
};
DeliveredCall readDeliveredCall(const Json& message);

Json controlMessage(int toWindowId, const WindowOperation& op);
struct OutgoingControl {
  int toWindowId = 0;
  WindowOperation op;
};
OutgoingControl readControl(const Json& message);

Json deliveredControlMessage(const WindowOperation& op);
WindowOperation readDeliveredControl(const Json& message);

Json openMessage(int windowId, const QString& argumentText, const std::vector<WindowOperation>& setup);
struct OpenRequest {
  int windowId = 0;
  QString argumentText;
  std::vector<WindowOperation> setup;
};
OpenRequest readOpen(const Json& message);

Json windowsMessage(const QList<int>& ids);
QList<int> readWindows(const Json& message);

}  // namespace multi_window::protocol
