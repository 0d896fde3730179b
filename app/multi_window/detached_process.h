#pragma once

#include <memory>
#include <mutex>

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace multi_window {

// The descriptor number a passed descriptor has in the started process.
inline constexpr int kPassedDescriptor = 3;

// Starts `program` with `arguments` and exactly `environment`, in a session of its own, so that it
// lives on whatever becomes of the process that started it. Answers the process id, or -1 with the
// reason in `error`.
//
// On Unix this spawns without copying the caller: QProcess::startDetached forks the whole main window
// twice, which cost every tool window some 10 ms before its program even ran. The started process is
// reaped when it ends, so none lingers as a zombie.
//
// `passedFd`, when not -1, is handed to the process as its kPassedDescriptor (Unix only).
qint64 startDetachedProcess(const QString& program, const QStringList& arguments,
                            const QProcessEnvironment& environment, QString* error, int passedFd = -1);

class DetachedChild;
// startDetachedProcess for a process its starter may have to end: nullptr with the reason in `error`
// when it cannot start.
std::shared_ptr<DetachedChild> startDetachedChild(const QString& program, const QStringList& arguments,
                                                  const QProcessEnvironment& environment, QString* error,
                                                  int passedFd = -1);

// A process started by startDetachedChild, for as long as it may be ended. Once the process has been
// reaped its id can name any other process, so it is signalled only while it has not been.
class DetachedChild {
 public:
  explicit DetachedChild(qint64 pid) : pid_(pid) {}
  DetachedChild(const DetachedChild&) = delete;
  DetachedChild& operator=(const DetachedChild&) = delete;

  qint64 pid() const { return pid_; }
  // Kills the process unless it has already ended and been reaped; whether a signal was sent.
  bool kill();

 private:
  friend std::shared_ptr<DetachedChild> startDetachedChild(const QString&, const QStringList&,
                                                           const QProcessEnvironment&, QString*, int);
  // Waits for the process to end, then reaps it; runs on the reaper's own thread.
  void reap();

  const qint64 pid_;
  std::mutex mutex_;
  bool reaped_ = false;
};

}  // namespace multi_window
