#pragma once

#include <functional>

#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryFile>
#include <QTimer>

#include "foundation/base/async.h"

namespace e2e {

// A sanitised process needs a while to start on a busy machine; tests wait for events, not for time.
inline constexpr int kWaitMs = 60000;

inline QByteArray readAllOf(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The processes of this user whose environment holds `entry` and whose command line holds `argument`.
inline QList<qint64> processesWith(const QByteArray& entry, const QByteArray& argument) {
  QList<qint64> pids;
  for (const QString& name : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    bool isPid = false;
    const qint64 pid = name.toLongLong(&isPid);
    if (!isPid || pid == QCoreApplication::applicationPid()) continue;
    const QList<QByteArray> environment = readAllOf(QStringLiteral("/proc/%1/environ").arg(pid)).split('\0');
    const QList<QByteArray> arguments = readAllOf(QStringLiteral("/proc/%1/cmdline").arg(pid)).split('\0');
    if (environment.contains(entry) && arguments.contains(argument)) pids << pid;
  }
  return pids;
}

// What a process has loaded, from its own memory map: the fact every build shows, whatever it logs.
inline bool hasLoaded(qint64 pid, const QByteArray& library) {
  return readAllOf(QStringLiteral("/proc/%1/maps").arg(pid)).contains(library);
}

// Polls until `done`; each poll reads the driven program or a file, so the test waits for a fact, not a time.
// Between polls this process's own events run (a hub the test plays, a spy).
inline bool pollUntil(const std::function<bool()>& done, int timeoutMs = kWaitMs) {
  const QDeadlineTimer deadline(timeoutMs);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    QEventLoop pause;
    QTimer::singleShot(50, &pause, &QEventLoop::quit);
    pause.exec();
  }
  return true;
}

// A real lumetra process whose output is collected while the test waits on it. It is killed when the
// test leaves it running.
//
// The output goes to a file, not a pipe: the tool windows the process starts write to the same place,
// and a pipe that the test does not drain while it talks to a window fills up and stops every writer.
class LumetraProcess {
 public:
  explicit LumetraProcess(const QStringList& args = {},
                          const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment(),
                          const QString& program = QStringLiteral(LUMETRA_EXECUTABLE)) {
    process_.setProgram(program);
    process_.setArguments(args);
    process_.setProcessEnvironment(environment);
    process_.setProcessChannelMode(QProcess::MergedChannels);
    if (log_.open()) process_.setStandardOutputFile(log_.fileName());
    process_.start();
  }
  ~LumetraProcess() {
    if (process_.state() != QProcess::NotRunning) {
      process_.kill();
      process_.waitForFinished();
    }
  }

  // Waits until the process prints `line` (or, with an empty line, ends). False when it ended first.
  bool waitForLine(const QByteArray& line, int timeoutMs = kWaitMs) {
    base::processEventsUntil(
        [&] {
          readNewOutput();
          return !running() || (!line.isEmpty() && out_.contains(line));
        },
        timeoutMs);
    readNewOutput();
    return !line.isEmpty() && out_.contains(line);
  }
  bool waitForEnd(int timeoutMs = kWaitMs) {
    waitForLine(QByteArray(), timeoutMs);
    return !running();
  }

  bool running() const { return process_.state() != QProcess::NotRunning; }
  qint64 pid() const { return process_.processId(); }
  int exitCode() const { return process_.exitCode(); }
  QProcess::ExitStatus exitStatus() const { return process_.exitStatus(); }
  const QByteArray& out() {
    readNewOutput();
    return out_;
  }

 private:
  void readNewOutput() {
    QFile file(log_.fileName());
    if (!file.open(QIODevice::ReadOnly) || !file.seek(out_.size())) return;
    out_ += file.readAll();
  }

  QTemporaryFile log_;
  QProcess process_;
  QByteArray out_;
};

}  // namespace e2e
