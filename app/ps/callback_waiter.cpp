#include "app/ps/callback_waiter.h"

#include <QCoroSignal>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include "app/ps/ps_code.h"
#include "foundation/base/json_limits.h"
#include "foundation/log_wrapper/log_x.h"

CallbackWaiter::CallbackWaiter(QString outputFolder, QString callbackFileName, QString tag)
    : folder_(std::move(outputFolder)), path_(folder_ + callbackFileName), tag_(std::move(tag)) {
  tick_.setSingleShot(true);
  connect(&tick_, &QTimer::timeout, this, &CallbackWaiter::wake);
  connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, &CallbackWaiter::wake);
  connect(&watcher_, &QFileSystemWatcher::fileChanged, this, &CallbackWaiter::wake);
}

void CallbackWaiter::wake() {
  // The signal awaiter takes its wake-up through a queued call and is gone once the round resumes;
  // a second call already queued for it (the tick and a file change close together) would reach
  // a freed awaiter, so a round is woken once.
  if (!armed_) return;
  armed_ = false;
  emit woken();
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
    armed_ = true;
    co_await qCoro(this, &CallbackWaiter::woken);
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
    const Json json = base::parseJsonOrDiscarded(file.readAll());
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
