#include "app/multi_window/multi_window_hub.h"

#include <array>

#include <QCoreApplication>
#include <QDir>
#include <QLocalSocket>
#include <QPointer>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QTimer>

#include "app/grpc/window_secret.h"
#include "app/multi_window/detached_process.h"
#include "app/multi_window/enum_window.h"
#include "app/multi_window/hub_protocol.h"
#include "app/multi_window/multi_window_entry.h"
#include "app/multi_window/window_methods.h"
#include "foundation/base/async.h"
#include "foundation/log_wrapper/log_x.h"

#if defined(Q_OS_LINUX)
#include <sys/socket.h>
#elif defined(Q_OS_MACOS)
#include <sys/socket.h>
#include <sys/un.h>
#elif defined(Q_OS_WIN)
#include <windows.h>
#endif

namespace multi_window {
namespace {

std::set<int> enumToolWindowIds() {
  std::set<int> ids;
  for (const EnumWindow& w : EnumWindow::values()) {
    if (w.isToolWindow()) ids.insert(w.id());
  }
  return ids;
}

// Beside the socket where the name is a path; pipe names (Windows) get one in the temporary folder.
QString lockFilePathFor(const QString& serverName) {
  if (serverName.contains(QLatin1Char('/'))) return serverName + QStringLiteral(".lock");
  return QDir::temp().filePath(serverName + QStringLiteral(".lock"));
}

QString newToken() {
  std::array<quint32, 8> words{};
  QRandomGenerator::system()->generate(words.begin(), words.end());
  return QString::fromLatin1(
      QByteArray(reinterpret_cast<const char*>(words.data()), static_cast<qsizetype>(sizeof(words))).toHex());
}

// Compared in constant time: the answer must not tell a guesser how much of a token was right.
bool sameToken(const QString& expected, const QString& given) {
  const QByteArray a = expected.toUtf8();
  const QByteArray b = given.toUtf8();
  if (a.isEmpty() || a.size() != b.size()) return false;
  unsigned char difference = 0;
  for (qsizetype i = 0; i < a.size(); ++i) difference |= static_cast<unsigned char>(a[i] ^ b[i]);
  return difference == 0;
}

// The process at the other end of a hub connection, as the system knows it (-1: unknown). It is the
// process that connected: a descriptor passed on later still names its first owner.
qint64 peerProcessId(const QLocalSocket& socket) {
  const qintptr descriptor = socket.socketDescriptor();
  if (descriptor == -1) return -1;
#if defined(Q_OS_LINUX)
  ucred credentials{};
  socklen_t size = sizeof credentials;
  if (::getsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0) return -1;
  return credentials.pid > 0 ? credentials.pid : -1;
#elif defined(Q_OS_MACOS)
  pid_t pid = 0;
  socklen_t size = sizeof pid;
  if (::getsockopt(static_cast<int>(descriptor), SOL_LOCAL, LOCAL_PEERPID, &pid, &size) != 0) return -1;
  return pid > 0 ? pid : -1;
#elif defined(Q_OS_WIN)
  ULONG pid = 0;
  if (!GetNamedPipeClientProcessId(reinterpret_cast<HANDLE>(descriptor), &pid)) return -1;
  return static_cast<qint64>(pid);
#else
  return -1;
#endif
}

}  // namespace

MultiWindowHub::MultiWindowHub(HubOptions options, QObject* parent)
    : QObject(parent),
      options_(std::move(options)),
      server_(new QLocalServer(this)),
      local_(0),
      spare_(options_.spareHandTimeoutMs) {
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
  // The name stays ours until nothing listens on it any more; only then may another main window take it.
  server_->close();
  lock_.reset();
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
  const auto fail = [this](const QString& error) {
    errorString_ = error;
    LogX::e(QStringLiteral("multi-window: ") + errorString_);
    lock_.reset();
    return false;
  };
  // Checking, removing and listening are one step for every main window: whoever holds the lock. A lock
  // whose process has died is taken over; its age alone never makes it stale, as a hub may serve for days.
  auto lock = std::make_unique<QLockFile>(lockFilePathFor(options_.serverName));
  lock->setStaleLockTime(0);
  if (!lock->tryLock(0)) {
    if (lock->error() == QLockFile::LockFailedError) {
      return fail(QStringLiteral("another main window is serving %1").arg(options_.serverName));
    }
    return fail(QStringLiteral("cannot lock %1 (error %2)")
                    .arg(lockFilePathFor(options_.serverName))
                    .arg(static_cast<int>(lock->error())));
  }
  lock_ = std::move(lock);
  // Ask as well: a main window that serves without the lock must not be cut off from its tool windows.
  QLocalSocket probe;
  probe.connectToServer(options_.serverName);
  if (probe.waitForConnected(1000)) {
    probe.abort();
    return fail(QStringLiteral("another main window is serving %1").arg(options_.serverName));
  }
  // Nobody answers, so a socket file there is what a crashed main window left behind.
  QLocalServer::removeServer(options_.serverName);
  if (server_->listen(options_.serverName)) {
    scheduleSpare();
    return true;
  }
  return fail(QStringLiteral("cannot serve %1: %2").arg(options_.serverName, server_->errorString()));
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

QString MultiWindowHub::issueToken(int windowId, qint64 pid) {
  if (!options_.toolWindowIds.count(windowId)) return QString();
  auto it = windows_.find(windowId);
  Window& w = it == windows_.end() ? beginStarting(windowId) : it->second;
  w.tokens.push_back({newToken(), pid});
  if (it == windows_.end()) broadcastWindows();
  return w.tokens.back().token;
}

int MultiWindowHub::unregisteredCount() const {
  int n = 0;
  for (const auto& [connection, id] : peers_) n += id == kUnregistered ? 1 : 0;
  return n;
}

bool MultiWindowHub::startedHere(qint64 pid) const {
  if (pid <= 0) return false;
  if (pid == spare_.pid()) return true;
  for (const auto& [id, w] : windows_) {
    for (const IssuedToken& issued : w.tokens) {
      if (issued.pid == pid) return true;
    }
  }
  return false;
}

void MultiWindowHub::acceptConnections() {
  while (QLocalSocket* socket = server_->nextPendingConnection()) {
    // Every tool window registers at once; a crowd of silent connections is someone holding descriptors.
    // The processes this hub started have an allowance of their own, so such a crowd cannot keep a
    // window from its hub.
    const bool isStranger = !startedHere(peerProcessId(*socket));
    const int waiting = isStranger ? static_cast<int>(strangers_.size()) : unregisteredCount() - int(strangers_.size());
    if (waiting >= options_.maxUnregisteredConnections) {
      LogX::w(QStringLiteral("multi-window: %1 connections%2 are waiting to register; one more is closed")
                  .arg(options_.maxUnregisteredConnections)
                  .arg(isStranger ? QStringLiteral(" of other processes") : QString()));
      socket->abort();
      socket->deleteLater();
      continue;
    }
    auto* connection = new FrameConnection(socket, QStringLiteral("an unregistered window"), this);
    if (isStranger) strangers_.insert(connection);
    connection->setMaxFrameBytes(kMaxUnregisteredFrameBytes);
    peers_[connection] = kUnregistered;
    connection->setHandlers([this, connection](const Json& message) { onFrame(connection, message); },
                            [this, connection](const QString&) { onConnectionClosed(connection); });
    QPointer<FrameConnection> guard(connection);
    QTimer::singleShot(options_.registrationGraceMs, connection, [this, guard] { dropIfUnregistered(guard); });
  }
}

void MultiWindowHub::dropIfUnregistered(const QPointer<FrameConnection>& connection) {
  if (!connection) return;
  auto peer = peers_.find(connection.data());
  if (peer == peers_.end() || peer->second != kUnregistered) return;
  connection->drop(QStringLiteral("did not register within %1 ms").arg(options_.registrationGraceMs));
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

bool MultiWindowHub::holdsToken(const Window& w, const QString& token, qint64 peerPid) const {
  bool found = false;
  for (const IssuedToken& issued : w.tokens) found = (sameToken(issued.token, token) && issued.pid == peerPid) || found;
  return found;
}

void MultiWindowHub::onRegister(FrameConnection* connection, const Json& message) {
  const protocol::Registration registration = protocol::readRegister(message);
  const int id = registration.windowId;
  if (id == 0) return refuse(connection, QStringLiteral("id 0 is the main window's"));
  if (!options_.toolWindowIds.count(id)) return refuse(connection, QStringLiteral("%1 is no tool window id").arg(id));
  // A token read by another process of the user (from memory, a core file, a debugger) is of no use to
  // it: the token counts only from the process the hub handed it to.
  const qint64 peerPid = peerProcessId(connection->socket());
  auto it = windows_.find(id);
  if (peerPid < 0 || it == windows_.end() || !holdsToken(it->second, registration.token, peerPid)) {
    return refuse(connection,
                  QStringLiteral("window %1 was not started in process %2 with that token").arg(id).arg(peerPid));
  }
  Window& w = it->second;
  if (w.stage == Stage::live) return refuse(connection, QStringLiteral("window %1 is already registered").arg(id));

  w.stage = Stage::live;
  strangers_.erase(connection);
  w.connection = connection;
  w.tokens.clear();
  peers_[connection] = id;
  connection->setPeerName(QStringLiteral("window %1").arg(id));
  connection->setMaxFrameBytes(kMaxFrameBytes);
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
  strangers_.erase(connection);
  connection->send(protocol::refusedMessage(reason));
  connection->closeAfterWriting();
}

void MultiWindowHub::onConnectionClosed(FrameConnection* connection) {
  auto peer = peers_.find(connection);
  if (peer == peers_.end()) return;
  const int id = peer->second;
  peers_.erase(peer);
  strangers_.erase(connection);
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
  // The window would only fail its start on it; any window may ask, so nothing starts for a bad text.
  try {
    parseStartText(argumentText);
  } catch (const MultiWindowEntryError& e) {
    LogX::w(QStringLiteral("multi-window: window %1 not opened: %2").arg(windowId).arg(QString::fromUtf8(e.what())));
    return OpenResult::failed;
  }

  // What makes the process this window travels on its own socket, never in its environment or on its
  // command line: /proc shows both for the window's whole life, the command line to every user.
  SpareAssignment hand;
  hand.arguments = QStringList{QStringLiteral("multi_window"), QString::number(windowId), argumentText};
  hand.environment = QProcessEnvironment::systemEnvironment();
  hand.environment.remove(QString::fromLatin1(ps_link::kWindowSecretEnvironmentVariable));
  hand.environment.insert(QString::fromLatin1(kHubNameEnvironmentVariable),
                          server_->isListening() ? server_->fullServerName() : options_.serverName);
  hand.windowSecret = ps_link::mainWindowSecret();
  hand.registrationToken = newToken();
  if (spare_.started() && !spare_.isHanding()) {
    // Being handed, the window already counts as starting, so a second open only focuses it; and its
    // token counts from the spare's process at once, which may register before the hand's end is seen.
    Window& w = beginStarting(windowId);
    w.tokens.push_back({hand.registrationToken, spare_.pid()});
    for (const WindowOperation& op : setup) w.pending.push_back(protocol::deliveredControlMessage(op));
    broadcastWindows();
    base::launch(handToSpare(windowId, w.generation, std::move(hand)),
                 QStringLiteral("hand window %1 to the spare").arg(windowId));
    return OpenResult::started;
  }
  QString error;
  const qint64 pid = startHandedWindow(options_.executable, hand, options_.registrationTimeoutMs, this, &error);
  scheduleSpare();
  if (pid < 0) {
    LogX::e(
        QStringLiteral("multi-window: cannot start window %1 (%2): %3").arg(windowId).arg(options_.executable, error));
    return OpenResult::failed;
  }

  // A window that went overdue may still register late; it then gets this newer setup.
  Window& w = beginStarting(windowId);
  w.tokens.push_back({hand.registrationToken, pid});
  for (const WindowOperation& op : setup) w.pending.push_back(protocol::deliveredControlMessage(op));
  emit windowStarted(windowId, pid);
  broadcastWindows();
  return OpenResult::started;
}

QCoro::Task<void> MultiWindowHub::handToSpare(int windowId, quint64 generation, SpareAssignment hand) {
  const QPointer<MultiWindowHub> self(this);
  const qint64 sparePid = spare_.pid();
  SpareAssignment handed = hand;  // named: g++ 12 destroys temporaries of a co_await operand twice
  qint64 pid = co_await spare_.hand(std::move(handed));
  if (!self) co_return;
  auto it = windows_.find(windowId);
  const bool isSameOpen = it != windows_.end() && it->second.generation == generation;
  if (pid < 0 && isSameOpen) {
    std::vector<IssuedToken>& tokens = it->second.tokens;
    std::erase_if(tokens, [&](const IssuedToken& t) { return t.pid == sparePid; });
    // The spare did not take it: the window starts as a new process, with a token of its own.
    hand.registrationToken = newToken();
    QString error;
    pid = startHandedWindow(options_.executable, hand, options_.registrationTimeoutMs, this, &error);
    if (pid < 0) {
      LogX::e(QStringLiteral("multi-window: cannot start window %1 (%2): %3")
                  .arg(windowId)
                  .arg(options_.executable, error));
      windows_.erase(it);
      broadcastWindows();
    } else {
      tokens.push_back({hand.registrationToken, pid});
    }
  }
  scheduleSpare();
  if (pid >= 0 && isSameOpen) emit windowStarted(windowId, pid);
}

void MultiWindowHub::scheduleSpare() {
  if (options_.spareWindowDelayMs < 0 || spareScheduled_ || spare_.started()) return;
  spareScheduled_ = true;
  // Later, not now: the window just opened (or the main window) is still building its page.
  QTimer::singleShot(options_.spareWindowDelayMs, this, [this] {
    spareScheduled_ = false;
    if (spare_.started() || !server_->isListening()) return;
    QString error;
    if (!spare_.start(options_.executable, QProcessEnvironment::systemEnvironment(), &error)) {
      LogX::w(QStringLiteral("multi-window: no spare window (%1): %2").arg(options_.executable, error));
    }
  });
}

MultiWindowHub::Window& MultiWindowHub::beginStarting(int windowId) {
  Window& w = windows_[windowId];
  w.stage = Stage::starting;
  w.connection = nullptr;
  w.pending.clear();
  w.generation = nextGeneration_++;
  const quint64 generation = w.generation;
  QTimer::singleShot(options_.registrationTimeoutMs, this,
                     [this, windowId, generation] { markOverdue(windowId, generation); });
  return w;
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
