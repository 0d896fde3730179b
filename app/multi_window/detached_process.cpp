#include "app/multi_window/detached_process.h"

#include <QtGlobal>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>
#include <vector>

#include <QFile>
#else
#include <QProcess>
#endif

namespace multi_window {

#ifdef Q_OS_UNIX
namespace {

// posix_spawn takes NUL-terminated arrays of C strings; the byte arrays keep them alive.
class CStringArray {
 public:
  explicit CStringArray(const QStringList& strings) {
    for (const QString& s : strings) bytes_.push_back(QFile::encodeName(s));
    for (QByteArray& b : bytes_) pointers_.push_back(b.data());
    pointers_.push_back(nullptr);
  }
  char* const* data() { return pointers_.data(); }

 private:
  std::vector<QByteArray> bytes_;
  std::vector<char*> pointers_;
};

}  // namespace

std::shared_ptr<DetachedChild> startDetachedChild(const QString& program, const QStringList& arguments,
                                                  const QProcessEnvironment& environment, QString* error,
                                                  int passedFd) {
  // dup2 onto itself would keep the close-on-exec flag; a copy elsewhere is handed over instead.
  int ownCopy = -1;
  if (passedFd == kPassedDescriptor) {
    passedFd = ownCopy = fcntl(passedFd, F_DUPFD_CLOEXEC, kPassedDescriptor + 1);
  }
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  if (passedFd >= 0) posix_spawn_file_actions_adddup2(&files, passedFd, kPassedDescriptor);

  CStringArray argv(QStringList{program} + arguments);
  CStringArray envp(environment.toStringList());

  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // Its own session, an empty signal mask, and the default action for the signals a parent of ours
  // may ignore (gRPC ignores SIGPIPE): the window starts as it would from a shell.
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  sigset_t defaults;
  sigemptyset(&defaults);
  for (int signal : {SIGPIPE, SIGCHLD, SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2}) sigaddset(&defaults, signal);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  pid_t pid = -1;
  const int result = posix_spawnp(&pid, argv.data()[0], &files, &attributes, argv.data(), envp.data());
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&files);
  if (ownCopy >= 0) close(ownCopy);
  if (result != 0) {
    if (error) *error = QString::fromLocal8Bit(std::strerror(result));
    return nullptr;
  }
  auto child = std::make_shared<DetachedChild>(pid);
  std::thread([child] { child->reap(); }).detach();
  return child;
}

bool DetachedChild::kill() {
  const std::lock_guard<std::mutex> lock(mutex_);
  return !reaped_ && ::kill(static_cast<pid_t>(pid_), SIGKILL) == 0;
}

void DetachedChild::reap() {
  // The ended process stays a zombie, its id still its own, until it is marked gone under the lock: a
  // kill() can never reach a process that has taken the id since.
  siginfo_t info{};
  while (waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
  }
  const std::lock_guard<std::mutex> lock(mutex_);
  reaped_ = true;
  while (waitpid(static_cast<pid_t>(pid_), nullptr, 0) < 0 && errno == EINTR) {
  }
}

qint64 startDetachedProcess(const QString& program, const QStringList& arguments,
                            const QProcessEnvironment& environment, QString* error, int passedFd) {
  const auto child = startDetachedChild(program, arguments, environment, error, passedFd);
  return child ? child->pid() : -1;
}

#else

std::shared_ptr<DetachedChild> startDetachedChild(const QString&, const QStringList&, const QProcessEnvironment&,
                                                  QString* error, int) {
  if (error) *error = QStringLiteral("not supported here");
  return nullptr;
}

bool DetachedChild::kill() { return false; }

void DetachedChild::reap() {}

qint64 startDetachedProcess(const QString& program, const QStringList& arguments,
                            const QProcessEnvironment& environment, QString* error, int) {
  QProcess process;
  process.setProgram(program);
  process.setArguments(arguments);
  process.setProcessEnvironment(environment);
  qint64 pid = 0;
  if (!process.startDetached(&pid)) {
    if (error) *error = process.errorString();
    return -1;
  }
  return pid;
}

#endif

}  // namespace multi_window
