#include "app/multi_window/hub/detached_process.h"
#include "app/multi_window/hub/spare_window.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "foundation/base/async.h"

#ifdef Q_OS_UNIX
#include <signal.h>
#include <unistd.h>

namespace {

// The child's state letter from /proc: 'Z' while a zombie, nothing once it is reaped.
QByteArray stateOf(qint64 pid) {
  QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!stat.open(QIODevice::ReadOnly)) return QByteArray();
  const QByteArray text = stat.readAll();
  const qsizetype end = text.lastIndexOf(')');
  return end < 0 ? QByteArray() : text.mid(end + 2, 1);
}

TEST(DetachedProcess, RunsWithTheGivenEnvironmentInASessionOfItsOwnAndIsReaped) {
  QTemporaryDir dir;
  const QString out = dir.filePath(QStringLiteral("out"));
  QProcessEnvironment environment;
  environment.insert(QStringLiteral("PATH"), qEnvironmentVariable("PATH"));
  environment.insert(QStringLiteral("LUMETRA_PROBE"), QStringLiteral("值 with spaces"));
  // The shell reports its environment variable, whether it leads its own session, and its signal
  // dispositions' mask of ignored signals (SigIgn), then ends.
  const QString script = QStringLiteral(
      "printf '%s\\n' \"$LUMETRA_PROBE\" > \"$1\"; "
      "cut -d' ' -f6 /proc/$$/stat >> \"$1\"; echo $$ >> \"$1\"; "
      "grep SigIgn /proc/$$/status >> \"$1\"");
  QString error;
  // As gRPC does in the main window.
  struct sigaction ignore = {}, previous = {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, &previous);
  const qint64 pid = multi_window::startDetachedProcess(QStringLiteral("sh"), {QStringLiteral("-c"), script,
                                                        QStringLiteral("sh"), out}, environment, &error);
  sigaction(SIGPIPE, &previous, nullptr);
  ASSERT_GT(pid, 0) << error.toStdString();
  ASSERT_TRUE(base::processEventsUntil([&] { return stateOf(pid).isEmpty(); }, 10000))
      << "the ended process is still there, state " << stateOf(pid).constData();

  QFile file(out);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QList<QByteArray> lines = file.readAll().split('\n');
  ASSERT_GE(lines.size(), 4);
  EXPECT_EQ(QString::fromUtf8(lines[0]), QStringLiteral("值 with spaces"));
  EXPECT_EQ(lines[1], lines[2]) << "the process leads a session of its own";
  EXPECT_NE(lines[1].toLongLong(), static_cast<long long>(getsid(0)));
  // SIGPIPE is bit 13; a parent that ignores it must not hand that on.
  const qulonglong ignored = lines[3].mid(lines[3].indexOf(':') + 1).trimmed().toULongLong(nullptr, 16);
  EXPECT_EQ(ignored & (1ull << (SIGPIPE - 1)), 0ull);
}

TEST(DetachedProcess, AProgramThatCannotStartAnswersMinusOneAndWhy) {
  QString error;
  const qint64 pid = multi_window::startDetachedProcess(QStringLiteral("/nonexistent/lumetra"), {},
                                                        QProcessEnvironment(), &error);
  EXPECT_EQ(pid, -1);
  EXPECT_FALSE(error.isEmpty());
}

// A spare that never reads must not hold the main window: a message too long for the socket's buffer
// is given up on, and the spare is ended.
TEST(SpareWindow, ASpareThatDoesNotTakeItsWindowIsEndedAndAnswersMinusOne) {
  QTemporaryDir dir;
  const QString program = dir.filePath(QStringLiteral("hung"));
  QFile script(program);
  ASSERT_TRUE(script.open(QIODevice::WriteOnly));
  script.write("#!/bin/sh\nexec sleep 60\n");
  script.close();
  script.setPermissions(script.permissions() | QFileDevice::ExeOwner);

  multi_window::SpareWindow spare;
  QString error;
  ASSERT_TRUE(spare.start(program, QProcessEnvironment::systemEnvironment(), &error)) << error.toStdString();
  const qint64 pid = spare.pid();
  const QString huge(4 * 1024 * 1024, QLatin1Char('x'));
  EXPECT_EQ(spare.hand({QStringLiteral("multi_window"), QStringLiteral("10"), huge}, QProcessEnvironment()), -1);
  EXPECT_FALSE(spare.started());
  EXPECT_TRUE(base::processEventsUntil([&] { return stateOf(pid).isEmpty(); }, 10000)) << "the spare was ended";
}

}  // namespace
#endif
