// The longest time a window's UI thread stays busy per designer action, against the 50 ms goal, with
// realistic data. A timed tool, not a test: it prints one row per action and judges each on the median
// of its runs.
//
//   ui_stall_bench [--filter <text>]   runs the actions whose id contains the text (all by default)
//                  [--repeat <n>]      runs each action n times (1 by default) and reports the median
//                  [--busy <n>]        keeps n cores busy meanwhile (spinning threads), as a machine
//                                      that is also compiling or exporting would be
//                  [--cache <folder>]  where the photo-like pictures are kept between runs
//                  [--log <folder>]    keeps each child's log there (the product's log on stderr)
//                  [--trace <ms>]      with --log: the UI thread's stack goes to the log each time it
//                                      has not answered for that long (symbols: addr2line -e ...)
//   ui_stall_bench --list              lists the action ids
//
// Each action runs in a child process of this program (`--run <id> --data <folder>`): a fresh window
// scope per action, and an action that keeps its UI thread busy for minutes can be stopped at its
// time-out, which is all that can stop a busy UI thread. The data is made once, in a temporary folder
// the children share; pictures come from the cache folder.
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <map>
#include <thread>

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTemporaryDir>

#include "bench/ui_stall/action.h"
#include "foundation/base/async.h"
#include "foundation/log_wrapper/log_x.h"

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

int runChild(const QString& id, const QString& folder, const QString& cache) {
#if !defined(__SANITIZE_ADDRESS__)
  // AddressSanitizer reserves terabytes of address space for its shadow; a capped child of the
  // sanitised build could not start at all.
  struct rlimit limit {
    kChildAddressSpace, kChildAddressSpace
  };
  setrlimit(RLIMIT_AS, &limit);
#endif
  LogX::setPlatformOutput(qEnvironmentVariableIsSet("LUMETRA_BENCH_LOG"));
  for (ScriptedAction& scripted : allActions()) {
    if (scripted.id != id) continue;
    DataMaker data(folder, cache);
    StallMeter meter;
    meter.traceAfterMs = qEnvironmentVariableIntValue("LUMETRA_BENCH_TRACE_MS");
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

// One run of an action: its longest stall, or a lower bound of it when the run was stopped or ended
// without a result.
struct Run {
  double ms = 0;
  bool isComplete = false;
  QString note;
};

struct Options {
  QString filter;
  int repeat = 1;
  int busy = 0;
  QString cache;
  QString logs;
  int traceMs = 0;
};

Run runInChild(const ScriptedAction& scripted, const QString& folder, const Options& options, int index) {
  QProcess child;
  child.setProcessChannelMode(QProcess::SeparateChannels);
  if (options.logs.isEmpty()) {
    child.setStandardErrorFile(QProcess::nullDevice());
  } else {
    child.setStandardErrorFile(QStringLiteral("%1/%2-%3.log").arg(options.logs, scripted.id).arg(index + 1));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LUMETRA_BENCH_LOG"), QStringLiteral("1"));
    if (options.traceMs > 0) environment.insert(QStringLiteral("LUMETRA_BENCH_TRACE_MS"), QString::number(options.traceMs));
    child.setProcessEnvironment(environment);
  }
  child.start(
      QCoreApplication::applicationFilePath(),
      {QStringLiteral("--run"), scripted.id, QStringLiteral("--data"), folder, QStringLiteral("--cache"), options.cache,
       QStringLiteral("--home"), folder + QStringLiteral("/homes/%1-%2").arg(scripted.id).arg(index + 1)});
  Run run;
  if (!child.waitForFinished(scripted.timeoutS * 1000)) {
    child.kill();
    child.waitForFinished(5000);
    // The last word of the child's meter tells a UI thread still busy from an action that did not end.
    double current = 0;
    for (const QString& line : QString::fromUtf8(child.readAllStandardOutput()).split(QLatin1Char('\n'))) {
      if (!line.startsWith(QLatin1String(kProgressMark))) continue;
      const QStringList fields = line.mid(int(qstrlen(kProgressMark))).split(QLatin1Char('\t'));
      run.ms = fields.value(0).toDouble();
      current = fields.value(1).toDouble();
    }
    run.note =
        current > 0
            ? QStringLiteral("stopped at the %1 s time-out, UI thread still busy").arg(scripted.timeoutS)
            : QStringLiteral("did not end within the %1 s time-out (longest stall so far)").arg(scripted.timeoutS);
    return run;
  }
  const QString output = QString::fromUtf8(child.readAllStandardOutput());
  for (const QString& line : output.split(QLatin1Char('\n'))) {
    if (!line.startsWith(QLatin1String(kResultMark))) continue;
    const QStringList fields = line.mid(int(qstrlen(kResultMark))).split(QLatin1Char('\t'));
    run.ms = fields.value(0).toDouble();
    run.isComplete = true;
    run.note = fields.value(1);
    return run;
  }
  run.note = QStringLiteral("no result (exit code %1)").arg(child.exitCode());
  return run;
}

QString msText(double ms) {
  return ms >= 10000 ? QStringLiteral("%1 s").arg(ms / 1000, 0, 'f', 1) : QStringLiteral("%1 ms").arg(ms, 0, 'f', 1);
}

struct Row {
  QString action;
  QString data;
  QString stall;
  QString spread;
  QString goal;
  QString note;
};

// The row of an action's runs, judged on their median. A run that did not complete counts as at least
// its longest stall so far, so a median that falls on one is shown as a lower bound.
Row rowOf(const ScriptedAction& scripted, std::vector<Run> runs) {
  Row row{scripted.action, scripted.data, {}, {}, {}, {}};
  std::vector<const Run*> sorted;
  for (const Run& run : runs) sorted.push_back(&run);
  std::sort(sorted.begin(), sorted.end(), [](const Run* a, const Run* b) { return a->ms < b->ms; });
  const std::size_t n = sorted.size();
  const Run& middle = *sorted[(n - 1) / 2];
  const double median = n % 2 ? middle.ms : (sorted[n / 2 - 1]->ms + sorted[n / 2]->ms) / 2;
  const bool isLowerBound = std::any_of(sorted.begin() + std::ptrdiff_t((n - 1) / 2), sorted.end(),
                                        [](const Run* run) { return !run->isComplete; }) &&
                            !middle.isComplete;
  row.stall = (isLowerBound ? QStringLiteral("> ") : QString()) + msText(median);
  if (n > 1) row.spread = msText(sorted.front()->ms) + QStringLiteral(" - ") + msText(sorted.back()->ms);
  const bool hasNoFigure = std::all_of(runs.begin(), runs.end(), [](const Run& run) { return run.ms <= 0; }) &&
                           std::none_of(runs.begin(), runs.end(), [](const Run& run) { return run.isComplete; });
  row.goal = hasNoFigure ? QStringLiteral("-") : median > kGoalMs ? QStringLiteral("over") : QStringLiteral("under");
  if (hasNoFigure) row.stall = QStringLiteral("-");
  // Notes that differ only in their figures (how long a list took to show) say the same: the median
  // run's stands for them. Others are listed once each, with how many runs said them.
  const auto kind = [](const QString& note) {
    static const QRegularExpression figures(QStringLiteral("[0-9]+(\\.[0-9]+)?"));
    return QString(note).replace(figures, QStringLiteral("#"));
  };
  std::vector<std::pair<QString, int>> notes;
  for (const Run& run : runs) {
    auto found =
        std::find_if(notes.begin(), notes.end(), [&](const auto& note) { return kind(note.first) == kind(run.note); });
    if (found == notes.end()) {
      notes.emplace_back(run.note, 1);
    } else {
      ++found->second;
    }
  }
  QStringList parts;
  if (notes.size() == 1) {
    parts << middle.note;
  } else {
    for (const auto& [note, count] : notes)
      parts << QStringLiteral("%1 of %2 runs: %3").arg(count).arg(n).arg(note.isEmpty() ? QStringLiteral("-") : note);
  }
  row.note = parts.join(QStringLiteral("; "));
  return row;
}

void printRow(const Row& row) {
  std::printf("| %-46s | %-40s | %12s | %21s | %-5s | %s\n", qPrintable(row.action), qPrintable(row.data),
              qPrintable(row.stall), qPrintable(row.spread), qPrintable(row.goal), qPrintable(row.note));
  std::fflush(stdout);
}

QString loadAverage() {
  QFile file(QStringLiteral("/proc/loadavg"));
  if (!file.open(QIODevice::ReadOnly)) return QStringLiteral("unknown");
  return QString::fromLatin1(file.readAll()).section(QLatin1Char(' '), 0, 2);
}

QString cpuModel() {
  QFile file(QStringLiteral("/proc/cpuinfo"));
  if (!file.open(QIODevice::ReadOnly)) return QStringLiteral("unknown CPU");
  for (const QByteArray& line : file.readAll().split('\n'))
    if (line.startsWith("model name")) return QString::fromLatin1(line.mid(line.indexOf(':') + 1)).trimmed();
  return QStringLiteral("unknown CPU");
}

// Cores kept busy for the whole run: each thread spins until told to stop.
class BusyCores {
 public:
  explicit BusyCores(int count) {
    for (int i = 0; i < count; ++i)
      threads_.emplace_back([this] {
        volatile quint64 sink = 0;
        while (!stop_.load(std::memory_order_relaxed)) sink = sink + 1;
      });
  }
  ~BusyCores() {
    stop_ = true;
    for (std::thread& thread : threads_) thread.join();
  }

 private:
  std::atomic<bool> stop_ = false;
  std::vector<std::thread> threads_;
};

int runAll(Options options) {
  QTemporaryDir folder;
  if (!folder.isValid()) return 1;
  QDir().mkpath(options.cache);
  if (!options.logs.isEmpty()) QDir().mkpath(options.logs);
  std::printf(
      "%s, %s, %d logical cores (nproc), load average %s at the start; %s; %d run(s) per action, "
      "judged on the median\n",
      qPrintable(QDateTime::currentDateTimeUtc().toString(Qt::ISODate)), qPrintable(cpuModel()),
      std::thread::hardware_concurrency(), qPrintable(loadAverage()),
      options.busy > 0 ? qPrintable(QStringLiteral("%1 core(s) kept busy by spinning threads").arg(options.busy))
                       : "no background load added",
      options.repeat);
  BusyCores busy(options.busy);
  printRow({QStringLiteral("action"), QStringLiteral("data"), QStringLiteral("longest stall"),
            QStringLiteral("min - max"), QStringLiteral("goal"), QStringLiteral("note")});
  QElapsedTimer total;
  total.start();
  for (const ScriptedAction& scripted : allActions()) {
    if (!options.filter.isEmpty() && !scripted.id.contains(options.filter)) continue;
    std::vector<Run> runs;
    for (int i = 0; i < options.repeat; ++i) runs.push_back(runInChild(scripted, folder.path(), options, i));
    printRow(rowOf(scripted, std::move(runs)));
  }
  std::printf("total %.0f s, load average %s at the end (goal: no median stall over %.0f ms)\n",
              total.elapsed() / 1000.0, qPrintable(loadAverage()), kGoalMs);
  return 0;
}

}  // namespace

bool waitFor(const std::function<bool()>& done, int waitMs) { return base::processEventsUntil(done, waitMs); }

void runFor(int ms) {
  base::processEventsUntil([] { return false; }, ms);
}

QString unfinishedNote() { return QStringLiteral("did not end within %1 s").arg(kActionWaitMs / 1000); }

QString peakMemoryText() {
  struct rusage usage {};
  getrusage(RUSAGE_SELF, &usage);
  return QStringLiteral("peak memory %1 MB").arg(usage.ru_maxrss / 1024);
}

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
  // The cache folder is resolved before test mode moves the standard locations.
  ui_stall::Options options;
  options.cache = value(QStringLiteral("--cache"));
  if (options.cache.isEmpty() && !args.contains(QStringLiteral("--run")))
    options.cache = QDir::homePath() + QStringLiteral("/.cache/lumetra-ui-stall-bench");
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
    const int code = ui_stall::runChild(value(QStringLiteral("--run")), value(QStringLiteral("--data")), options.cache);
    // gRPC's threads may still be winding down at the library's global teardown (see the test main).
    std::fflush(nullptr);
    std::_Exit(code);
  }
  options.filter = value(QStringLiteral("--filter"));
  options.repeat = std::max(1, value(QStringLiteral("--repeat")).toInt());
  options.busy = std::max(0, value(QStringLiteral("--busy")).toInt());
  options.logs = value(QStringLiteral("--log"));
  options.traceMs = std::max(0, value(QStringLiteral("--trace")).toInt());
  if (!options.logs.isEmpty()) options.logs = QDir(options.logs).absolutePath();
  return ui_stall::runAll(options);
}
