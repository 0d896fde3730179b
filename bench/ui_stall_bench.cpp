// The longest time a window's UI thread stays busy per designer action, against the 50 ms goal, with
// realistic data. A timed tool, not a test: it prints one row per action and judges nothing.
//
//   ui_stall_bench [--filter <text>]   runs the actions whose id contains the text (all by default)
//   ui_stall_bench --list              lists the action ids
//
// Each action runs in a child process of this program (`--run <id> --data <folder>`): a fresh window
// scope per action, and an action that keeps its UI thread busy for minutes can be stopped at its
// time-out, which is all that can stop a busy UI thread. The data is made once, in a temporary folder
// the children share.
#include <sys/resource.h>

#include <cstdio>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "bench/ui_stall/action.h"
#include "foundation/base/async.h"

namespace ui_stall {

namespace {

constexpr double kGoalMs = 50.0;
// A capture of a tiny frame asks for a rendering of many gigabytes; the child's address space is
// capped so that such a request fails in the child instead of taking the machine's memory.
constexpr rlim_t kChildAddressSpace = rlim_t(8) << 30;
constexpr const char* kResultMark = "UI_STALL_RESULT\t";
constexpr const char* kProgressMark = "UI_STALL_PROGRESS\t";

std::vector<ScriptedAction> allActions() {
  std::vector<ScriptedAction> actions;
  addStylePanelActions(actions);
  addCanvasExtensionActions(actions);
  addIndexActions(actions);
  addCoreActions(actions);
  addPromptWordActions(actions);
  return actions;
}

// The action's files (the user folder, caches, sockets) in a home of its own, as in a test run; the
// parent removes it with the data folder, also after a child it had to stop.
void useHome(const QString& path) {
  QDir().mkpath(path + QStringLiteral("/.runtime"));
  QFile::setPermissions(path + QStringLiteral("/.runtime"),
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  const QByteArray home = path.toUtf8();
  qputenv("HOME", home);
  qputenv("XDG_DATA_HOME", home + "/.local/share");
  qputenv("XDG_CONFIG_HOME", home + "/.config");
  qputenv("XDG_CACHE_HOME", home + "/.cache");
  qputenv("XDG_RUNTIME_DIR", home + "/.runtime");
}

int runChild(const QString& id, const QString& folder) {
#if !defined(__SANITIZE_ADDRESS__)
  // AddressSanitizer reserves terabytes of address space for its shadow; a capped child of the
  // sanitised build could not start at all.
  struct rlimit limit {
    kChildAddressSpace, kChildAddressSpace
  };
  setrlimit(RLIMIT_AS, &limit);
#endif
  for (ScriptedAction& scripted : allActions()) {
    if (scripted.id != id) continue;
    DataMaker data(folder);
    StallMeter meter;
    meter.onProgress = [](double longestMs, double currentMs) {
      std::printf("%s%.1f\t%.1f\n", kProgressMark, longestMs, currentMs);
      std::fflush(stdout);
    };
    Context context{data, meter};
    const Outcome outcome = scripted.run(context);
    std::printf("%s%.1f\t%s\n", kResultMark, outcome.stallMs, qPrintable(outcome.note));
    return 0;
  }
  std::fprintf(stderr, "no action %s\n", qPrintable(id));
  return 2;
}

struct Row {
  QString action;
  QString data;
  QString stall;
  QString goal;
  QString note;
};

Row runInChild(const ScriptedAction& scripted, const QString& folder) {
  QProcess child;
  child.setProcessChannelMode(QProcess::SeparateChannels);
  child.setStandardErrorFile(QProcess::nullDevice());
  child.start(QCoreApplication::applicationFilePath(),
              {QStringLiteral("--run"), scripted.id, QStringLiteral("--data"), folder, QStringLiteral("--home"),
               folder + QStringLiteral("/homes/") + scripted.id});
  Row row{scripted.action, scripted.data, {}, {}, {}};
  if (!child.waitForFinished(scripted.timeoutS * 1000)) {
    child.kill();
    child.waitForFinished(5000);
    // The last word of the child's meter tells a UI thread still busy from an action that did not end.
    double longest = 0;
    double current = 0;
    for (const QString& line : QString::fromUtf8(child.readAllStandardOutput()).split(QLatin1Char('\n'))) {
      if (!line.startsWith(QLatin1String(kProgressMark))) continue;
      const QStringList fields = line.mid(int(qstrlen(kProgressMark))).split(QLatin1Char('\t'));
      longest = fields.value(0).toDouble();
      current = fields.value(1).toDouble();
    }
    if (current > 0) {
      row.stall = QStringLiteral("> %1 s").arg(longest / 1000, 0, 'f', 1);
      row.goal = QStringLiteral("over");
      row.note = QStringLiteral("stopped at the %1 s time-out, UI thread still busy").arg(scripted.timeoutS);
    } else {
      row.stall = longest > 0 ? QStringLiteral("%1 ms").arg(longest, 0, 'f', 1) : QStringLiteral("-");
      row.goal = longest > kGoalMs ? QStringLiteral("over") : QStringLiteral("-");
      row.note = QStringLiteral("did not end within the %1 s time-out (longest stall so far)").arg(scripted.timeoutS);
    }
    return row;
  }
  const QString output = QString::fromUtf8(child.readAllStandardOutput());
  for (const QString& line : output.split(QLatin1Char('\n'))) {
    if (!line.startsWith(QLatin1String(kResultMark))) continue;
    const QStringList fields = line.mid(int(qstrlen(kResultMark))).split(QLatin1Char('\t'));
    const double ms = fields.value(0).toDouble();
    row.stall =
        ms >= 10000 ? QStringLiteral("%1 s").arg(ms / 1000, 0, 'f', 1) : QStringLiteral("%1 ms").arg(ms, 0, 'f', 1);
    row.goal = ms > kGoalMs ? QStringLiteral("over") : QStringLiteral("under");
    row.note = fields.value(1);
    return row;
  }
  row.stall = QStringLiteral("-");
  row.goal = QStringLiteral("-");
  row.note = QStringLiteral("no result (exit code %1)").arg(child.exitCode());
  return row;
}

void printRow(const Row& row) {
  std::printf("| %-46s | %-40s | %12s | %-5s | %s\n", qPrintable(row.action), qPrintable(row.data),
              qPrintable(row.stall), qPrintable(row.goal), qPrintable(row.note));
  std::fflush(stdout);
}

int runAll(const QString& filter) {
  QTemporaryDir folder;
  if (!folder.isValid()) return 1;
  printRow({QStringLiteral("action"), QStringLiteral("data"), QStringLiteral("longest stall"), QStringLiteral("goal"),
            QStringLiteral("note")});
  QElapsedTimer total;
  total.start();
  for (const ScriptedAction& scripted : allActions()) {
    if (!filter.isEmpty() && !scripted.id.contains(filter)) continue;
    printRow(runInChild(scripted, folder.path()));
  }
  std::printf("total %.0f s (goal: no stall over %.0f ms)\n", total.elapsed() / 1000.0, kGoalMs);
  return 0;
}

}  // namespace

bool waitFor(const std::function<bool()>& done, int waitMs) { return base::processEventsUntil(done, waitMs); }

void runFor(int ms) {
  base::processEventsUntil([] { return false; }, ms);
}

QString unfinishedNote() { return QStringLiteral("did not end within %1 s").arg(kActionWaitMs / 1000); }

Outcome measureUntil(Context& context, const std::function<void()>& trigger, const std::function<bool()>& done,
                     int afterWorkMs) {
  bool finished = false;
  const double stall = context.meter.measure([&] {
    trigger();
    finished = waitFor(done);
    runFor(afterWorkMs);
  });
  return {stall, finished ? QString() : unfinishedNote()};
}

}  // namespace ui_stall

int main(int argc, char** argv) {
  QStringList args;
  for (int i = 0; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
  const auto value = [&](const QString& name) {
    const qsizetype at = args.indexOf(name);
    return at >= 0 && at + 1 < args.size() ? args.at(at + 1) : QString();
  };
  const QString home = value(QStringLiteral("--home"));
  if (!home.isEmpty()) ui_stall::useHome(home);
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QStandardPaths::setTestModeEnabled(true);
  QApplication app(argc, argv);
  QCoreApplication::setOrganizationName(QStringLiteral("Lumetra"));
  QCoreApplication::setApplicationName(QStringLiteral("lumetra"));
  if (args.contains(QStringLiteral("--list"))) {
    for (const ui_stall::ScriptedAction& scripted : ui_stall::allActions())
      std::printf("%-24s %s; %s\n", qPrintable(scripted.id), qPrintable(scripted.action), qPrintable(scripted.data));
    return 0;
  }
  if (args.contains(QStringLiteral("--run"))) {
    const int code = ui_stall::runChild(value(QStringLiteral("--run")), value(QStringLiteral("--data")));
    // gRPC's threads may still be winding down at the library's global teardown (see the test main).
    std::fflush(nullptr);
    std::_Exit(code);
  }
  return ui_stall::runAll(value(QStringLiteral("--filter")));
}
