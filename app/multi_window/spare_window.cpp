#include "app/multi_window/spare_window.h"

#include <cstring>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSocketNotifier>
#include <QTimer>

#include "app/multi_window/multi_window_service.h"
#include "app/multi_window/window_message_handler.h"
#include "foundation/base/json_limits.h"
#include "foundation/log_wrapper/log_x.h"

#ifdef Q_OS_UNIX
#include <fcntl.h>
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
// What a spare sends once it has read its window.
constexpr char kAcknowledgedByte = 'A';
// How often a hand looks at the spare's socket again while it waits; the window draws in between.
constexpr int kHandPollMs = 5;

std::string assignmentText(const SpareAssignment& assignment) {
  Json message = Json::object();
  message["arguments"] = Json::array();
  for (const QString& a : assignment.arguments) message["arguments"].push_back(a.toStdString());
  message["environment"] = Json::array();
  for (const QString& entry : assignment.environment.toStringList())
    message["environment"].push_back(entry.toStdString());
  message["windowSecret"] = assignment.windowSecret.toStdString();
  message["registrationToken"] = assignment.registrationToken.toStdString();
  return message.dump();
}

}  // namespace

bool waitsForItsWindow(const char* firstArgument) {
  return firstArgument && (std::strcmp(firstArgument, kSpareWindowArgument) == 0 ||
                           std::strcmp(firstArgument, kHandedWindowArgument) == 0);
}

SpareWindow::~SpareWindow() { release(); }

void SpareWindow::release() {
#ifdef Q_OS_UNIX
  if (fd_ >= 0) ::close(fd_);
#endif
  fd_ = -1;
  child_.reset();
  waiting_ = false;
  isHanding_ = false;
}

#ifdef Q_OS_UNIX

bool SpareWindow::start(const QString& program, const QProcessEnvironment& environment, QString* error) {
  release();
  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
    if (error) *error = QString::fromLocal8Bit(strerror(errno));
    return false;
  }
  auto child = startDetachedChild(program, {QString::fromLatin1(kSpareWindowArgument)}, environment, error, ends[1]);
  ::close(ends[1]);
  if (!child) {
    ::close(ends[0]);
    return false;
  }
  // Never blocks the main window; hand() waits on its own terms.
  ::fcntl(ends[0], F_SETFL, ::fcntl(ends[0], F_GETFL) | O_NONBLOCK);
  fd_ = ends[0];
  child_ = std::move(child);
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

QCoro::Task<qint64> SpareWindow::hand(SpareAssignment assignment) {
  if (fd_ < 0 || isHanding_) co_return -1;
  const base::LifetimeGuard alive = lifetime_.guard();
  isHanding_ = true;
  // One short deadline for the whole hand: a spare still starting may become ready within it, and one
  // that does not, or does not take its window at once, is not waited for any longer.
  const QDeadlineTimer deadline(handTimeoutMs_);
  HandOutcome outcome = HandOutcome::done;
  if (!waiting()) {
    outcome = co_await receive(kWaitingByte, deadline);
    if (!alive) co_return -1;
  }
  if (outcome == HandOutcome::done) {
    waiting_ = true;
    std::string text = assignmentText(assignment);
    outcome = co_await send(std::move(text), deadline);
    if (!alive) co_return -1;
  }
  // The end of our side is the end of the message; the spare's side stays open for its answer.
  if (outcome == HandOutcome::done && ::shutdown(fd_, SHUT_WR) != 0) outcome = HandOutcome::gone;
  if (outcome == HandOutcome::done) {
    outcome = co_await receive(kAcknowledgedByte, deadline);
    if (!alive) co_return -1;
  }
  const qint64 pid = this->pid();
  // A spare that has closed its end has ended, or is ending, by itself and is left alone. One that
  // holds on without taking the window would stay for nothing: it is ended, as long as it has not been
  // reaped (its id could then be another process's).
  if (outcome == HandOutcome::hung && child_) child_->kill();
  release();
  co_return outcome == HandOutcome::done ? pid : -1;
}

QCoro::Task<SpareWindow::HandOutcome> SpareWindow::send(std::string text, QDeadlineTimer deadline) {
  const base::LifetimeGuard alive = lifetime_.guard();
  for (std::size_t done = 0; done < text.size();) {
    const ssize_t n = ::send(fd_, text.data() + done, text.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EPIPE || errno == ECONNRESET)) {
      co_return HandOutcome::gone;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && !deadline.hasExpired()) {
      co_await base::delay(kHandPollMs);
      if (!alive) co_return HandOutcome::gone;
    } else {
      co_return HandOutcome::hung;
    }
  }
  co_return HandOutcome::done;
}

QCoro::Task<SpareWindow::HandOutcome> SpareWindow::receive(char expected, QDeadlineTimer deadline) {
  const base::LifetimeGuard alive = lifetime_.guard();
  for (;;) {
    char byte = 0;
    const ssize_t n = ::recv(fd_, &byte, 1, MSG_DONTWAIT);
    if (n == 1) co_return byte == expected ? HandOutcome::done : HandOutcome::hung;
    if (n < 0 && errno == EINTR) continue;
    if (n == 0 || (n < 0 && errno == ECONNRESET)) co_return HandOutcome::gone;
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) co_return HandOutcome::hung;
    if (deadline.hasExpired()) co_return HandOutcome::hung;
    co_await base::delay(kHandPollMs);
    if (!alive) co_return HandOutcome::gone;
  }
}

namespace {

// The hub's end of a handed window's socket: writes the assignment as the window reads it, so the main
// window never waits on a process that is still loading, then holds the socket until the window has
// acknowledged (a window whose hub has let go gives up). Deletes itself.
class HandWriter : public QObject {
 public:
  HandWriter(int fd, std::string text, int holdMs, QObject* parent)
      : QObject(parent),
        fd_(fd),
        text_(std::move(text)),
        writable_(new QSocketNotifier(fd, QSocketNotifier::Write, this)),
        readable_(new QSocketNotifier(fd, QSocketNotifier::Read, this)) {
    readable_->setEnabled(false);
    connect(writable_, &QSocketNotifier::activated, this, [this] { writeMore(); });
    connect(readable_, &QSocketNotifier::activated, this, [this] { readAnswer(); });
    QTimer::singleShot(holdMs, this, [this] { finish(); });
    writeMore();
  }
  ~HandWriter() override {
    delete writable_;
    delete readable_;
    ::close(fd_);
  }

 private:
  void writeMore() {
    while (done_ < text_.size()) {
      const ssize_t n = ::send(fd_, text_.data() + done_, text_.size() - done_, MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n > 0) {
        done_ += static_cast<std::size_t>(n);
      } else if (n < 0 && errno == EINTR) {
        continue;
      } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        writable_->setEnabled(true);
        return;
      } else {
        return finish();  // the process has gone
      }
    }
    writable_->setEnabled(false);
    // The end of our side is the end of the message.
    if (::shutdown(fd_, SHUT_WR) != 0) return finish();
    readable_->setEnabled(true);
  }

  void readAnswer() {
    for (;;) {
      char byte = 0;
      const ssize_t n = ::recv(fd_, &byte, 1, MSG_DONTWAIT);
      if (n == 1 && byte == kWaitingByte) continue;
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
      return finish();  // acknowledged, gone, or saying something else
    }
  }

  void finish() {
    writable_->setEnabled(false);
    readable_->setEnabled(false);
    deleteLater();
  }

  int fd_;
  std::string text_;
  std::size_t done_ = 0;
  QSocketNotifier* writable_;
  QSocketNotifier* readable_;
};

}  // namespace

qint64 startHandedWindow(const QString& program, const SpareAssignment& assignment, int holdMs, QObject* parent,
                         QString* error) {
  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
    if (error) *error = QString::fromLocal8Bit(strerror(errno));
    return -1;
  }
  const qint64 pid = startDetachedProcess(program, {QString::fromLatin1(kHandedWindowArgument)}, assignment.environment,
                                          error, ends[1]);
  ::close(ends[1]);
  if (pid < 0) {
    ::close(ends[0]);
    return -1;
  }
  ::fcntl(ends[0], F_SETFL, ::fcntl(ends[0], F_GETFL) | O_NONBLOCK);
  new HandWriter(ends[0], assignmentText(assignment), holdMs, parent);
  return pid;
}

void keepSpareSocketPrivate(int fd) {
  const int flags = ::fcntl(fd, F_GETFD);
  if (flags >= 0) ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
}

std::optional<SpareAssignment> waitForSpareAssignment(int fd) {
  // Whoever watches the session can tell a spare still loading from one that is ready to be handed.
  traceLine(QStringLiteral("multi-window: process %1 waits for its window").arg(QCoreApplication::applicationPid()));
  // A hub that has gone closes its end: the read below then ends without a window.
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
  if (text.isEmpty()) {  // the hub went away without a window for us
    ::close(fd);
    return std::nullopt;
  }

  QString error;
  const std::optional<Json> message =
      base::parseJsonWithLimits(std::string_view(text.constData(), text.size()), {}, &error);
  const auto stringOf = [&](const char* key, QString* out) {
    if (!message || !message->is_object()) return false;
    const auto it = message->find(key);
    if (it == message->end() || !it->is_string()) return false;
    *out = QString::fromStdString(it->get<std::string>());
    return true;
  };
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
  if (!stringsOf("arguments", &assignment.arguments) || !stringsOf("environment", &environment) ||
      !stringOf("windowSecret", &assignment.windowSecret) ||
      !stringOf("registrationToken", &assignment.registrationToken)) {
    ::close(fd);
    LogX::e(QStringLiteral("spare window: the assignment does not read: ") + error);
    return std::nullopt;
  }
  // A hub that no longer hears us has given up on this spare and started the window afresh.
  const char acknowledged = kAcknowledgedByte;
  const bool kept = ::send(fd, &acknowledged, 1, MSG_NOSIGNAL) == 1;
  ::close(fd);
  if (!kept) {
    LogX::w(QStringLiteral("spare window: the hub gave up on this spare"));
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

QCoro::Task<qint64> SpareWindow::hand(SpareAssignment) { co_return -1; }

qint64 startHandedWindow(const QString&, const SpareAssignment&, int, QObject*, QString* error) {
  if (error) *error = QStringLiteral("handed windows are not supported here");
  return -1;
}

void keepSpareSocketPrivate(int) {}

std::optional<SpareAssignment> waitForSpareAssignment(int) { return std::nullopt; }

#endif

std::optional<SpareAssignment> becomeHandedWindow() {
  std::optional<SpareAssignment> assignment = waitForSpareAssignment();
  if (!assignment) return std::nullopt;
  holdRegistrationToken(assignment->registrationToken);
  // A window started for itself began with the environment it is handed, and whatever its launcher
  // added on the way stays; only a spare, started before its window was known, takes it on.
  if (QCoreApplication::arguments().value(1) != QLatin1String(kSpareWindowArgument)) return assignment;
  // Exactly the handed environment: what the spare inherited must not leak into the window.
  for (const QString& name : QProcessEnvironment::systemEnvironment().keys()) {
    if (!assignment->environment.contains(name)) qunsetenv(name.toLocal8Bit().constData());
  }
  for (const QString& name : assignment->environment.keys()) {
    qputenv(name.toLocal8Bit().constData(), assignment->environment.value(name).toLocal8Bit());
  }
  return assignment;
}

}  // namespace multi_window
