#include "app/ps/callback_waiter.h"

#include <coroutine>
#include <utility>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPointer>

#include "app/ps/ps_code.h"
#include "foundation/log_wrapper/log_x.h"

struct CallbackWaiter::NextWake {
  CallbackWaiter* waiter;
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> round) noexcept { waiter->round_ = round; }
  void await_resume() const noexcept {}
};

CallbackWaiter::CallbackWaiter(QString outputFolder, QString callbackFileName, QString tag)
    : folder_(std::move(outputFolder)), path_(folder_ + callbackFileName), tag_(std::move(tag)) {
  tick_.setSingleShot(true);
  connect(&tick_, &QTimer::timeout, this, &CallbackWaiter::wake);
  connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, &CallbackWaiter::wake);
  connect(&watcher_, &QFileSystemWatcher::fileChanged, this, &CallbackWaiter::wake);
}

void CallbackWaiter::wake() {
  if (!round_ || wakePosted_) return;
  wakePosted_ = true;
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [waiter = QPointer<CallbackWaiter>(this)] {
        if (waiter) waiter->resumeRound();
      },
      Qt::QueuedConnection);
}

void CallbackWaiter::resumeRound() {
  wakePosted_ = false;
  // Nothing of this object is touched after the resume: the round may end the command.
  if (const std::coroutine_handle<> round = std::exchange(round_, nullptr)) round.resume();
}

QCoro::Task<PSCmdResponseEntity> CallbackWaiter::wait(int pollIntervalMs, int deadlineMs) {
  QElapsedTimer clock;
  clock.start();
  // The script may have answered before its call returned, so look once before waiting.
  for (bool first = true;; first = false) {
    if (!first && clock.elapsed() > deadlineMs) {
      PSCmdResponseEntity timedOut;
      timedOut.code = PSCode::kNoCallback;
      co_return timedOut;
    }
    watch();
    if (std::optional<PSCmdResponseEntity> answer = readAnswer()) co_return *answer;
    tick_.start(pollIntervalMs);
    co_await NextWake{this};
  }
}

void CallbackWaiter::watch() {
  const QString folder = QDir::cleanPath(folder_);
  if (!watcher_.directories().contains(folder) && QFileInfo(folder).isDir()) watcher_.addPath(folder);
  // A file replaced by rename drops out of the watch; taking it up again each round keeps
  // in-place rewrites (a half-written answer being completed) noticed too.
  if (!watcher_.files().contains(path_) && QFileInfo(path_).isFile()) watcher_.addPath(path_);
}

std::optional<PSCmdResponseEntity> CallbackWaiter::readAnswer() {
  QFile file(path_);
  if (!file.exists()) return std::nullopt;
  QString failure;
  if (file.open(QIODevice::ReadOnly)) {
    const Json json = Json::parse(file.readAll().toStdString(), nullptr, false);
    if (json.is_object()) {
      PSCmdResponseEntity answer = PSCmdResponseEntity::fromJson(json);
      if (answer.callback_tag == tag_) return answer;
      return std::nullopt;
    }
    failure = QStringLiteral("not a JSON object (yet)");
  } else {
    failure = file.errorString();
  }
  // Once per command: a script still writing would otherwise log every round.
  if (!loggedReadFailure_) {
    loggedReadFailure_ = true;
    LogX::e(QStringLiteral("Error reading file: ") + path_ + QStringLiteral(": ") + failure);
  }
  return std::nullopt;
}
