#include "app/multi_window/detached_process.h"
#include "app/multi_window/spare_window.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "foundation/base/async.h"

#ifdef Q_OS_UNIX
#include <fcntl.h>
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
  const qint64 pid = multi_window::startDetachedProcess(
      QStringLiteral("sh"), {QStringLiteral("-c"), script, QStringLiteral("sh"), out}, environment, &error);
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
  const qint64 pid =
      multi_window::startDetachedProcess(QStringLiteral("/nonexistent/lumetra"), {}, QProcessEnvironment(), &error);
  EXPECT_EQ(pid, -1);
  EXPECT_FALSE(error.isEmpty());
}

QString writeScript(const QTemporaryDir& dir, const QByteArray& body) {
  const QString path = dir.filePath(QStringLiteral("spare"));
  QFile script(path);
  if (!script.open(QIODevice::WriteOnly)) return QString();
  script.write("#!/bin/sh\n" + body + "\n");
  script.close();
  script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
  return path;
}

// A spare is handed a window only when it is waiting, or comes to wait, and takes its window within the
// hand time-out: any other must not hold the main window or keep the window from coming, and is ended.
TEST(SpareWindow, ASpareThatDoesNotAcknowledgeItsWindowInTimeIsEndedAndAnswersMinusOne) {
  const struct {
    const char* what;
    QByteArray script;
    bool waiting;
  } cases[] = {
      {"still starting", "exec sleep 60", false},
      {"waiting but hung before reading", "printf W >&3; exec sleep 60", true},
      {"reading its window but never answering", "printf W >&3; cat <&3 >/dev/null; exec sleep 60", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QTemporaryDir dir;
    multi_window::SpareWindow spare(200);
    QString error;
    ASSERT_TRUE(spare.start(writeScript(dir, c.script), QProcessEnvironment::systemEnvironment(), &error))
        << error.toStdString();
    const qint64 pid = spare.pid();
    if (c.waiting) ASSERT_TRUE(base::processEventsUntil([&] { return spare.waiting(); }, 10000));
    multi_window::SpareAssignment assignment;
    assignment.arguments = QStringList{QStringLiteral("multi_window"), QStringLiteral("10"), QString()};
    EXPECT_EQ(base::runToCompletion(spare.hand(assignment)), -1);
    EXPECT_FALSE(spare.started());
    EXPECT_TRUE(base::processEventsUntil([&] { return stateOf(pid).isEmpty(); }, 10000)) << "the spare was ended";
  }
}

// The spare's socket is its own: no program the spare starts, as spare or as window, inherits it.
TEST(SpareWindow, TheSpareKeepsItsSocketFromWhatItStarts) {
  multi_window::SpareWindow spare;
  QString error;
  ASSERT_TRUE(spare.start(QStringLiteral(LUMETRA_FAKE_TOOL_WINDOW), QProcessEnvironment::systemEnvironment(), &error))
      << error.toStdString();
  ASSERT_TRUE(base::processEventsUntil([&] { return spare.waiting(); }, 60000));
  QFile info(QStringLiteral("/proc/%1/fdinfo/%2").arg(spare.pid()).arg(multi_window::kSpareAssignmentFd));
  ASSERT_TRUE(info.open(QIODevice::ReadOnly));
  const QByteArray text = info.readAll();
  const qsizetype at = text.indexOf("flags:");
  ASSERT_GE(at, 0) << text.constData();
  const qulonglong flags = text.mid(at + 6, text.indexOf('\n', at) - at - 6).trimmed().toULongLong(nullptr, 8);
  EXPECT_NE(flags & O_CLOEXEC, 0ull) << text.constData();
}

}  // namespace
#endif
