#include "app/multi_window/multi_window_hub.h"

#include <QCoreApplication>
#include <QLocalSocket>
#include <QPointer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTimer>

#include "app/grpc/window_secret.h"
#include "app/multi_window/enum_window.h"
#include "app/multi_window/hub_protocol.h"
#include "app/multi_window/window_methods.h"
#include "foundation/log_wrapper/log_x.h"

namespace multi_window {
namespace {

std::set<int> enumToolWindowIds() {
  std::set<int> ids;
  for (const EnumWindow& w : EnumWindow::values()) {
    if (w.isToolWindow()) ids.insert(w.id());
  }
  return ids;
}

}  // namespace

MultiWindowHub::MultiWindowHub(HubOptions options, QObject* parent)
    : QObject(parent), options_(std::move(options)), server_(new QLocalServer(this)), local_(0) {
  if (options_.serverName.isEmpty()) options_.serverName = defaultHubName();
  if (options_.executable.isEmpty()) options_.executable = QCoreApplication::applicationFilePath();
  if (options_.toolWindowIds.empty()) options_.toolWindowIds = enumToolWindowIds();
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  connect(server_, &QLocalServer::newConnection, this, &MultiWindowHub::acceptConnections);
  if (auto* app = QCoreApplication::instance()) {
    connect(app, &QCoreApplication::aboutToQuit, this, &MultiWindowHub::closeAllWindows);
  }
}

MultiWindowHub::~MultiWindowHub() {
  closeAllWindows();
  // Sockets die with us: stop listening to them, then hand their last bytes to the system.
  server_->disconnect(this);
  const auto connections = connectionsSnapshot();
  for (const auto& connection : connections) {
    if (connection) connection->setHandlers(nullptr, nullptr);
  }
  for (const auto& connection : connections) {
    if (connection) connection->flush();
  }
}

bool MultiWindowHub::listen() {
  if (server_->isListening()) return true;
  // Ask first: taking the name from a live hub would cut its tool windows off from it.
  QLocalSocket probe;
  probe.connectToServer(options_.serverName);
  if (probe.waitForConnected(1000)) {
    probe.abort();
    errorString_ = QStringLiteral("another main window is serving %1").arg(options_.serverName);
    LogX::e(QStringLiteral("multi-window: ") + errorString_);
    return false;
  }
  // Nobody answers, so a socket file there is what a crashed main window left behind.
  QLocalServer::removeServer(options_.serverName);
  if (server_->listen(options_.serverName)) return true;
  errorString_ = server_->errorString();
  LogX::e(QStringLiteral("multi-window: cannot serve %1: %2").arg(options_.serverName, errorString_));
  return false;
}

bool MultiWindowHub::isShowing(int windowId) const {
  if (windowId == 0) return true;
  auto it = windows_.find(windowId);
  return it != windows_.end() && isOpen(it->second);
}

QList<int> MultiWindowHub::subWindowIds() const {
  QList<int> ids;
  for (const auto& [id, w] : windows_) {
    if (isOpen(w)) ids.push_back(id);
  }
  return ids;
}

void MultiWindowHub::invokeMethod(int toWindowId, const QString& method, const Json& arguments) {
  routeCall(toWindowId, 0, MethodCall{method, arguments});
}

void MultiWindowHub::setMethodHandler(MethodHandler handler) { local_.setMethodHandler(std::move(handler)); }

OpenResult MultiWindowHub::openWindow(int windowId, const QString& argumentText,
                                      const std::vector<WindowOperation>& setup) {
  return open(0, windowId, argumentText, setup);
}

std::shared_ptr<WindowController> MultiWindowHub::windowController(int windowId) {
  if (windowId == 0) return local_.controller();
  QPointer<MultiWindowHub> self(this);
  return std::make_shared<WindowController>(windowId, [self, windowId](const WindowOperation& op) {
    if (self) self->routeOperation(windowId, op);
  });
}

void MultiWindowHub::attachWindow(QWidget* window) { local_.attach(window); }

void MultiWindowHub::closeAllWindows() {
  WindowOperation close;
  close.kind = WindowOperation::Kind::close;
  std::vector<int> ids;
  for (const auto& [id, w] : windows_) ids.push_back(id);
  for (int id : ids) routeOperation(id, close);
  for (const auto& connection : connectionsSnapshot()) {
    if (connection) connection->flush();
  }
}

// Writing can fail at once and close a connection, which changes the maps being walked.
std::vector<QPointer<FrameConnection>> MultiWindowHub::connectionsSnapshot() const {
  std::vector<QPointer<FrameConnection>> connections;
  for (const auto& [connection, id] : peers_) connections.emplace_back(connection);
  return connections;
}

void MultiWindowHub::acceptConnections() {
  while (QLocalSocket* socket = server_->nextPendingConnection()) {
    auto* connection = new FrameConnection(socket, QStringLiteral("an unregistered window"), this);
    peers_[connection] = kUnregistered;
    connection->setHandlers([this, connection](const Json& message) { onFrame(connection, message); },
                            [this, connection](const QString&) { onConnectionClosed(connection); });
  }
}

void MultiWindowHub::onFrame(FrameConnection* connection, const Json& message) {
  auto peer = peers_.find(connection);
  if (peer == peers_.end() || peer->second == kRefused) return;
  try {
    const QString type = protocol::typeOf(message);
    if (peer->second == kUnregistered) {
      if (type != QLatin1String(protocol::kRegister)) {
        throw protocol::ProtocolError("a window must register before anything else");
      }
      onRegister(connection, message);
      return;
    }
    const int from = peer->second;
    if (type == QLatin1String(protocol::kCall)) {
      const protocol::OutgoingCall call = protocol::readCall(message);
      routeCall(call.toWindowId, from, call.call);
    } else if (type == QLatin1String(protocol::kControl)) {
      const protocol::OutgoingControl control = protocol::readControl(message);
      routeOperation(control.toWindowId, control.op);
    } else if (type == QLatin1String(protocol::kOpen)) {
      const protocol::OpenRequest request = protocol::readOpen(message);
      open(from, request.windowId, request.argumentText, request.setup);
    } else {
      throw protocol::ProtocolError("unexpected message \"" + type.toStdString() + "\"");
    }
  } catch (const protocol::ProtocolError& e) {
    connection->drop(QString::fromUtf8(e.what()));
  }
}

void MultiWindowHub::onRegister(FrameConnection* connection, const Json& message) {
  const int id = protocol::readRegister(message);
  if (id == 0) return refuse(connection, QStringLiteral("id 0 is the main window's"));
  if (!options_.toolWindowIds.count(id)) return refuse(connection, QStringLiteral("%1 is no tool window id").arg(id));
  Window& w = windows_[id];
  if (w.stage == Stage::live) return refuse(connection, QStringLiteral("window %1 is already registered").arg(id));

  w.stage = Stage::live;
  w.connection = connection;
  peers_[connection] = id;
  connection->setPeerName(QStringLiteral("window %1").arg(id));
  connection->send(protocol::registeredMessage(id));
  std::vector<Json> pending;
  pending.swap(w.pending);
  for (const Json& frame : pending) connection->send(frame);
  emit windowRegistered(id);
  broadcastWindows();
}

void MultiWindowHub::refuse(FrameConnection* connection, const QString& reason) {
  LogX::w(QStringLiteral("multi-window: registration refused: ") + reason);
  peers_[connection] = kRefused;
  connection->send(protocol::refusedMessage(reason));
  connection->closeAfterWriting();
}

void MultiWindowHub::onConnectionClosed(FrameConnection* connection) {
  auto peer = peers_.find(connection);
  if (peer == peers_.end()) return;
  const int id = peer->second;
  peers_.erase(peer);
  connection->deleteLater();
  auto it = windows_.find(id);
  if (id > 0 && it != windows_.end() && it->second.connection == connection) {
    windows_.erase(it);
    emit windowClosed(id);
    broadcastWindows();
  }
}

OpenResult MultiWindowHub::open(int fromWindowId, int windowId, const QString& argumentText,
                                const std::vector<WindowOperation>& setup) {
  if (!options_.toolWindowIds.count(windowId)) {
    LogX::w(QStringLiteral("multi-window: %1 is no tool window id; nothing opened").arg(windowId));
    return OpenResult::failed;
  }
  auto existing = windows_.find(windowId);
  if (existing != windows_.end() && isOpen(existing->second)) {
    Json arguments = Json::object();
    arguments["windowId"] = windowId;
    routeCall(windowId, fromWindowId, MethodCall{QString::fromLatin1(kSubWindowFocus), arguments});
    return OpenResult::focused;
  }

  QProcess process;
  process.setProgram(options_.executable);
  process.setArguments({QStringLiteral("multi_window"), QString::number(windowId), argumentText});
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QString::fromLatin1(kHubNameEnvironmentVariable),
                     server_->isListening() ? server_->fullServerName() : options_.serverName);
  environment.insert(QString::fromLatin1(ps_link::kWindowSecretEnvironmentVariable), ps_link::mainWindowSecret());
  process.setProcessEnvironment(environment);
  qint64 pid = 0;
  if (!process.startDetached(&pid)) {
    LogX::e(QStringLiteral("multi-window: cannot start window %1 (%2): %3")
                .arg(windowId)
                .arg(options_.executable, process.errorString()));
    return OpenResult::failed;
  }

  // A window that went overdue may still register late; it then gets this newer setup.
  Window& w = windows_[windowId];
  w.stage = Stage::starting;
  w.connection = nullptr;
  w.pending.clear();
  for (const WindowOperation& op : setup) w.pending.push_back(protocol::deliveredControlMessage(op));
  w.generation = nextGeneration_++;
  const quint64 generation = w.generation;
  QTimer::singleShot(options_.registrationTimeoutMs, this,
                     [this, windowId, generation] { markOverdue(windowId, generation); });
  emit windowStarted(windowId, pid);
  broadcastWindows();
  return OpenResult::started;
}

void MultiWindowHub::markOverdue(int windowId, quint64 generation) {
  auto it = windows_.find(windowId);
  if (it == windows_.end() || it->second.stage != Stage::starting || it->second.generation != generation) return;
  LogX::w(QStringLiteral("multi-window: window %1 did not register within %2 ms; it no longer counts as open")
              .arg(windowId)
              .arg(options_.registrationTimeoutMs));
  it->second.stage = Stage::overdue;
  broadcastWindows();
}

void MultiWindowHub::routeCall(int toWindowId, int fromWindowId, const MethodCall& call) {
  if (toWindowId == 0) {
    local_.deliverCall(call, fromWindowId);
    return;
  }
  deliverFrame(toWindowId, protocol::deliveredCallMessage(fromWindowId, call),
               QStringLiteral("call \"%1\"").arg(call.method));
}

void MultiWindowHub::routeOperation(int toWindowId, const WindowOperation& op) {
  if (toWindowId == 0) {
    local_.apply(op);
    return;
  }
  deliverFrame(toWindowId, protocol::deliveredControlMessage(op), QStringLiteral("a window operation"));
}

void MultiWindowHub::deliverFrame(int toWindowId, const Json& frame, const QString& what) {
  auto it = windows_.find(toWindowId);
  if (it == windows_.end()) {
    LogX::d(QStringLiteral("multi-window: window %1 is not open; %2 dropped").arg(toWindowId).arg(what));
    return;
  }
  Window& w = it->second;
  if (w.stage == Stage::live) {
    w.connection->send(frame);
  } else {
    w.pending.push_back(frame);
  }
}

void MultiWindowHub::broadcastWindows() {
  const Json message = protocol::windowsMessage(subWindowIds());
  std::vector<QPointer<FrameConnection>> live;
  for (const auto& [id, w] : windows_) {
    if (w.stage == Stage::live) live.emplace_back(w.connection);
  }
  for (const auto& connection : live) {
    if (connection) connection->send(message);
  }
}

}  // namespace multi_window
