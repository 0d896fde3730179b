#include "app/multi_window/hub/spare_window.h"

#include "foundation/base/json_limits.h"
#include "foundation/log_wrapper/log_x.h"

#include <QDeadlineTimer>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#endif

namespace multi_window {
namespace {

// Far above any command line; a spare reads no more than this.
constexpr qsizetype kMaxAssignmentBytes = 4 * 1024 * 1024;
// What a spare sends when it is ready.
constexpr char kWaitingByte = 'W';
// How long the main window waits for a spare to take a message too long for the socket's buffer. A
// spare that hangs must not hang the main window: the window then starts as a new process.
constexpr int kHandTimeoutMs = 2000;

}  // namespace

SpareWindow::~SpareWindow() { release(); }

void SpareWindow::release() {
#ifdef Q_OS_UNIX
  if (fd_ >= 0) ::close(fd_);
#endif
  fd_ = -1;
  pid_ = -1;
  waiting_ = false;
}

#ifdef Q_OS_UNIX

bool SpareWindow::start(const QString& program, const QProcessEnvironment& environment, QString* error) {
  release();
  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
    if (error) *error = QString::fromLocal8Bit(strerror(errno));
    return false;
  }
  const qint64 pid = startDetachedProcess(program, {QString::fromLatin1(kSpareWindowArgument)}, environment, error,
                                          ends[1]);
  ::close(ends[1]);
  if (pid < 0) {
    ::close(ends[0]);
    return false;
  }
  // Never blocks the main window; hand() waits on its own terms.
  ::fcntl(ends[0], F_SETFL, ::fcntl(ends[0], F_GETFL) | O_NONBLOCK);
  fd_ = ends[0];
  pid_ = pid;
  return true;
}

bool SpareWindow::waiting() {
  if (fd_ < 0) return false;
  if (!waiting_) {
    char byte = 0;
    waiting_ = ::recv(fd_, &byte, 1, MSG_DONTWAIT) == 1 && byte == kWaitingByte;
  }
  return waiting_;
}

qint64 SpareWindow::hand(const QStringList& arguments, const QProcessEnvironment& environment) {
  if (fd_ < 0) return -1;
  Json message = Json::object();
  message["arguments"] = Json::array();
  for (const QString& a : arguments) message["arguments"].push_back(a.toStdString());
  message["environment"] = Json::array();
  for (const QString& entry : environment.toStringList()) message["environment"].push_back(entry.toStdString());
  const std::string text = message.dump();

  // A spare that has died has closed its end: the send fails, and nothing was promised to anyone.
  bool sent = true;
  const QDeadlineTimer deadline(kHandTimeoutMs);
  for (std::size_t done = 0; sent && done < text.size();) {
    const ssize_t n = ::send(fd_, text.data() + done, text.size() - done, MSG_NOSIGNAL);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && !deadline.hasExpired()) {
      pollfd writable{fd_, POLLOUT, 0};
      ::poll(&writable, 1, static_cast<int>(deadline.remainingTime()));
    } else {
      sent = false;
    }
  }
  const qint64 pid = pid_;
  // A spare given up on is ended, or a hung one would stay; it is still our unreaped child, so the
  // id cannot belong to another process yet.
  if (!sent && pid > 0) ::kill(static_cast<pid_t>(pid), SIGKILL);
  // Closing is the end of the message.
  release();
  return sent ? pid : -1;
}

std::optional<SpareAssignment> waitForSpareAssignment(int fd) {
  // The hub may have handed us a window and closed its end while we were still starting: the message
  // waits for us all the same, so a failed ready signal is no reason to stop.
  const char ready = kWaitingByte;
  (void)::send(fd, &ready, 1, MSG_NOSIGNAL);
  QByteArray text;
  char buffer[16384];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buffer, n);
    if (text.size() > kMaxAssignmentBytes) {
      ::close(fd);
      LogX::e(QStringLiteral("spare window: the assignment is too long"));
      return std::nullopt;
    }
  }
  ::close(fd);
  if (text.isEmpty()) return std::nullopt;  // the hub went away without a window for us

  QString error;
  const std::optional<Json> message = base::parseJsonWithLimits(std::string_view(text.constData(), text.size()), {}, &error);
  const auto stringsOf = [&](const char* key, QStringList* out) {
    if (!message || !message->is_object()) return false;
    const auto it = message->find(key);
    if (it == message->end() || !it->is_array()) return false;
    for (const Json& item : *it) {
      if (!item.is_string()) return false;
      *out << QString::fromStdString(item.get<std::string>());
    }
    return true;
  };
  SpareAssignment assignment;
  QStringList environment;
  if (!stringsOf("arguments", &assignment.arguments) || !stringsOf("environment", &environment)) {
    LogX::e(QStringLiteral("spare window: the assignment does not read: ") + error);
    return std::nullopt;
  }
  for (const QString& entry : environment) {
    const qsizetype eq = entry.indexOf(QLatin1Char('='));
    if (eq > 0) assignment.environment.insert(entry.left(eq), entry.mid(eq + 1));
  }
  return assignment;
}

#else

bool SpareWindow::start(const QString&, const QProcessEnvironment&, QString* error) {
  if (error) *error = QStringLiteral("spare windows are not supported here");
  return false;
}

bool SpareWindow::waiting() { return false; }

qint64 SpareWindow::hand(const QStringList&, const QProcessEnvironment&) { return -1; }

std::optional<SpareAssignment> waitForSpareAssignment(int) { return std::nullopt; }

#endif

std::optional<QStringList> becomeHandedWindow() {
  std::optional<SpareAssignment> assignment = waitForSpareAssignment();
  if (!assignment) return std::nullopt;
  // Exactly the handed environment: what the spare inherited must not leak into the window.
  for (const QString& name : QProcessEnvironment::systemEnvironment().keys()) {
    if (!assignment->environment.contains(name)) qunsetenv(name.toLocal8Bit().constData());
  }
  for (const QString& name : assignment->environment.keys()) {
    qputenv(name.toLocal8Bit().constData(), assignment->environment.value(name).toLocal8Bit());
  }
  return std::move(assignment->arguments);
}

}  // namespace multi_window
