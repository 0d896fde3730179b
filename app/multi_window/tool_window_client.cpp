/*
 * Connects a tool window's process to the hub over a local socket and turns the hub's frames into
 * local actions. start() builds the FrameConnection, queues the register message with the one-time
 * token and only then connects. Every later message goes through send(), which logs and drops
 * anything sent before start(). Incoming frames are dispatched by type to the LocalWindow (calls
 * and controls), the open-window list or the registered flag; a malformed frame or an unknown type
 * drops the connection. When the connection closes, onClosed clears the state once, emits hubLost
 * and closes the window.
 */
#include "app/multi_window/tool_window_client.h"

#include <QLocalSocket>
#include <QPointer>

#include "app/multi_window/hub_protocol.h"
#include "foundation/log_wrapper/log_x.h"

namespace multi_window {

ToolWindowClient::ToolWindowClient(int windowId, QString serverName, QString registrationToken, QObject* parent)
    : QObject(parent),
      serverName_(std::move(serverName)),
      registrationToken_(std::move(registrationToken)),
      local_(windowId) {}

ToolWindowClient::~ToolWindowClient() {
  // Handlers are cleared before the flush so that no frame or close callback reaches this object
  // while it is being destroyed.
  if (connection_) {
    connection_->setHandlers(nullptr, nullptr);
    connection_->flush();
  }
}

void ToolWindowClient::start() {
  // A second start() does nothing, and once the hub has been lost the client never connects again.
  if (connection_ || hubLost_) return;
  // The socket and the connection are children of this client, so Qt deletes them along with it.
  auto* socket = new QLocalSocket(this);
  connection_ = new FrameConnection(socket, QStringLiteral("the main window"), this);
  connection_->setHandlers([this](const Json& message) { onFrame(message); },
                           [this](const QString& reason) { onClosed(reason); });
  // Registration is queued before connectToServer, so it goes ahead of anything else the window
  // sends.
  connection_->send(protocol::registerMessage(windowId(), registrationToken_));
  // Good for one registration only; nothing needs it afterwards.
  registrationToken_.clear();
  socket->connectToServer(serverName_);
}

// Window 0 always counts as showing; any other id counts only if the hub's last windows list holds
// it.
bool ToolWindowClient::isShowing(int windowId) const { return windowId == 0 || openIds_.contains(windowId); }

void ToolWindowClient::invokeMethod(int toWindowId, const QString& method, const Json& arguments) {
  send(protocol::callMessage(toWindowId, MethodCall{method, arguments}));
}

void ToolWindowClient::setMethodHandler(MethodHandler handler) { local_.setMethodHandler(std::move(handler)); }

OpenResult ToolWindowClient::openWindow(int windowId, const QString& argumentText,
                                        const std::vector<WindowOperation>& setup) {
  send(protocol::openMessage(windowId, argumentText, setup));
  return OpenResult::requested;
}

std::shared_ptr<WindowController> ToolWindowClient::windowController(int windowId) {
  // The window's own id gets the local controller, which applies operations in this process. Any
  // other id gets a controller that forwards its operations to the hub as control messages.
  if (windowId == local_.windowId()) return local_.controller();
  // Through the QPointer, a controller that outlives the client drops its operations instead of
  // reaching a destroyed client.
  QPointer<ToolWindowClient> self(this);
  return std::make_shared<WindowController>(windowId, [self, windowId](const WindowOperation& op) {
    if (self) self->send(protocol::controlMessage(windowId, op));
  });
}

void ToolWindowClient::attachWindow(QWidget* window) { local_.attach(window); }

void ToolWindowClient::send(const Json& message) {
  if (!connection_) {
    LogX::w(QStringLiteral("multi-window: window %1 sent a message before start(); dropped").arg(windowId()));
    return;
  }
  connection_->send(message);
}

void ToolWindowClient::onFrame(const Json& message) {
  // A ProtocolError thrown while reading a message, or for an unknown type, drops the connection,
  // with the error text as the reason.
  try {
    const QString type = protocol::typeOf(message);
    if (type == QLatin1String(protocol::kCall)) {
      const protocol::DeliveredCall delivered = protocol::readDeliveredCall(message);
      local_.deliverCall(delivered.call, delivered.fromWindowId);
    } else if (type == QLatin1String(protocol::kControl)) {
      local_.apply(protocol::readDeliveredControl(message));
    } else if (type == QLatin1String(protocol::kWindows)) {
      // Each list replaces the previous one whole; isShowing and subWindowIds read it.
      openIds_ = protocol::readWindows(message);
    } else if (type == QLatin1String(protocol::kRegistered)) {
      registered_ = true;
      emit registered();
    } else if (type == QLatin1String(protocol::kRefused)) {
      // A refusal is only logged here.
      LogX::e(QStringLiteral("multi-window: the main window refused window %1: %2")
                  .arg(windowId())
                  .arg(protocol::readRefused(message)));
    } else {
      throw protocol::ProtocolError("unexpected message \"" + type.toStdString() + "\"");
    }
  } catch (const protocol::ProtocolError& e) {
    connection_->drop(QString::fromUtf8(e.what()));
  }
}

void ToolWindowClient::onClosed(const QString& reason) {
  // Runs only once: a later close report does nothing.
  if (hubLost_) return;
  hubLost_ = true;
  registered_ = false;
  openIds_.clear();
  LogX::w(QStringLiteral("multi-window: window %1 lost the main window (%2); closing").arg(windowId()).arg(reason));
  emit hubLost(reason);
  // The window closes through the same local apply that a control message from the hub takes.
  WindowOperation close;
  close.kind = WindowOperation::Kind::close;
  local_.apply(close);
}

}  // namespace multi_window
