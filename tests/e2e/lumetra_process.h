#pragma once

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include "foundation/base/async.h"

namespace e2e {

// A sanitised process needs a while to start on a busy machine; tests wait for events, not for time.
inline constexpr int kWaitMs = 60000;

// A real lumetra process whose output is collected while the test waits on it. It is killed when the
// test leaves it running.
class LumetraProcess {
 public:
  explicit LumetraProcess(const QStringList& args = {},
                          const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment(),
                          const QString& program = QStringLiteral(LUMETRA_EXECUTABLE)) {
    process_.setProgram(program);
    process_.setArguments(args);
    process_.setProcessEnvironment(environment);
    process_.setProcessChannelMode(QProcess::MergedChannels);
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
          out_ += process_.readAll();
          return !running() || (!line.isEmpty() && out_.contains(line));
        },
        timeoutMs);
    out_ += process_.readAll();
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
    out_ += process_.readAll();
    return out_;
  }

 private:
  QProcess process_;
  QByteArray out_;
};

}  // namespace e2e
