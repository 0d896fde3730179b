#pragma once

#include <optional>

#include <QCoroTask>
#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QTimer>

#include "app/entity/ps/ps_cmd_response_entity.h"

// Waits for one command's answer in its callback file. The folder is watched so an answer is read
// as soon as it lands; a poll at a fixed period covers what the watcher misses (a folder created
// late, a file system without notifications).
class CallbackWaiter : public QObject {
  Q_OBJECT

 public:
  CallbackWaiter(QString outputFolder, QString callbackFileName, QString tag);

  // The answer carrying our tag, or code -2001 once `deadlineMs` has passed without one. A file
  // that cannot be read or parsed yet (caught mid-write) only means "not yet".
  QCoro::Task<PSCmdResponseEntity> wait(int pollIntervalMs, int deadlineMs);

 private:
  // Resumes the waiting round once, from the event loop: the tick and the watcher may both fire in
  // one round, and the resumed command may end and destroy this waiter with its timer and watcher.
  void wake();
  void resumeRound();
  struct NextWake;

  void watch();
  std::optional<PSCmdResponseEntity> readAnswer();

  QString folder_;
  QString path_;
  QString tag_;
  QFileSystemWatcher watcher_;
  QTimer tick_;
  bool loggedReadFailure_ = false;
  std::coroutine_handle<> round_;
  bool wakePosted_ = false;
};
