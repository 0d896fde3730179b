// How long a tool window takes to open and how much memory it holds, against a bare Qt Widgets window.
//
// This program plays the main window: it serves the window hub and opens the engine list (10) and the
// Stable Diffusion settings (20) windows with launchMultiWindow, as real `lumetra` processes, one at a
// time, several times each. Like the main window, it keeps a spare window process, and each opening
// waits until the spare is ready. A run is timed from the call of launchMultiWindow to the first paint the
// tool window reports on its standard output; its peak memory is the process's VmHWM from /proc, read
// once the window has settled. A bare Qt Widgets window process of the same size is measured in the same
// way in the same run, as the floor that Qt and the system set.
//
//   window_open_bench [runs] [window id ...]
//
// 5 runs per window by default, after one uncounted round. Window ids in place of the two windows open
// those windows instead (scripts/start_order.sh opens every tool window this way).
//
// The tool windows run in a temporary home, so the user's settings are not touched. They are started
// exactly as the main window starts them and write into this program's standard output, which is
// pointed at a file for the run; the report goes to the standard output the program was given.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "app/multi_window/enum_window.h"
#include "app/multi_window/launch_multi_window.h"
#include "app/multi_window/multi_window_hub.h"
#include "app/multi_window/spare_window.h"
#include "app/multi_window/window_message_handler.h"
#include "foundation/base/async.h"
#include "foundation/base/window_scope.h"
#include "foundation/services_wrapper/services_factory.h"

namespace {

constexpr int kWaitMs = 60000;
// Time for the window to finish what it starts after its first paint before its peak is read.
constexpr int kSettleMs = 1500;

struct Sample {
  qint64 openMs = 0;
  qint64 peakKb = 0;
};

struct FirstPaint {
  qint64 atMs = 0;
  qint64 pid = 0;
};

QByteArray readAllOf(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

std::optional<FirstPaint> firstPaintIn(const QByteArray& output, const QString& who) {
  const QRegularExpression line(QRegularExpression::escape(who) +
                                QStringLiteral(" first paint at (\\d+) ms, process (\\d+)"));
  const auto match = line.match(QString::fromUtf8(output));
  if (!match.hasMatch()) return std::nullopt;
  return FirstPaint{match.captured(1).toLongLong(), match.captured(2).toLongLong()};
}

qint64 peakKbOf(qint64 pid) {
  const QByteArray status = readAllOf(QStringLiteral("/proc/%1/status").arg(pid));
  const auto match = QRegularExpression(QStringLiteral("VmHWM:\\s+(\\d+) kB")).match(QString::fromUtf8(status));
  return match.hasMatch() ? match.captured(1).toLongLong() : -1;
}

bool processGone(qint64 pid) { return !QFile::exists(QStringLiteral("/proc/%1").arg(pid)); }

// Where the figures and the failures go: the standard output this program was started with.
FILE* gReport = stdout;

// The windows' output file, and from where in it the current window's lines start.
struct WindowOutput {
  QString path;
  qint64 from = 0;

  QByteArray sinceLaunch() const {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(from)) return QByteArray();
    return file.readAll();
  }
};

class Bench {
 public:
  Bench(const QTemporaryDir& dir, QString outputPath) : dir_(dir), output_{std::move(outputPath), 0} {
    multi_window::HubOptions options;
    options.serverName = dir_.path() + QStringLiteral("/hub");
    options.executable = QStringLiteral(LUMETRA_EXECUTABLE);
    options.spareWindowDelayMs = multi_window::kSpareWindowDelayMs;
    hub_ = std::make_shared<multi_window::MultiWindowHub>(options);
    if (!hub_->listen()) throw std::runtime_error(hub_->errorString().toStdString());
    services_factory::registerInstance<multi_window::MultiWindowService>(hub_);
    multi_window::installWindowMessageHandler();
  }

  std::optional<Sample> openToolWindow(const multi_window::EnumWindow& window, bool counted) {
    // As for a designer who opens a window a moment after the main window came up or the last window
    // opened: the main window's spare process is waiting.
    if (!base::processEventsUntil([&] { return hub_->spareWaiting(); }, kWaitMs)) {
      std::fprintf(gReport, "no spare window was waiting\n");
    }
    output_.from = QFileInfo(output_.path).size();
    const qint64 start = QDateTime::currentMSecsSinceEpoch();
    base::runToCompletion(multi_window::launchMultiWindow(window), kWaitMs);
    const QString who = QStringLiteral("multi-window: window %1").arg(window.id());
    std::optional<FirstPaint> paint;
    base::processEventsUntil([&] { return (paint = firstPaintIn(output_.sinceLaunch(), who)).has_value(); }, kWaitMs);
    std::optional<Sample> sample;
    if (paint) {
      base::processEventsUntil([] { return false; }, kSettleMs);
      const qint64 peak = peakKbOf(paint->pid);
      if (peak >= 0) {
        sample = Sample{paint->atMs - start, peak};
      } else if (counted) {
        std::fprintf(gReport, "window %d ended before its memory was read:\n%s\n", window.id(),
                     output_.sinceLaunch().constData());
      }
    } else {
      std::fprintf(gReport, "window %d did not report a first paint:\n%s\n", window.id(),
                   output_.sinceLaunch().constData());
    }
    hub_->closeAllWindows();
    base::processEventsUntil([&] { return hub_->subWindowIds().isEmpty(); }, kWaitMs);
    if (paint) base::processEventsUntil([&] { return processGone(paint->pid); }, kWaitMs);
    return sample;
  }

  static std::optional<Sample> openBareWindow() {
    QProcess process;
    process.setProgram(QStringLiteral(BARE_WINDOW_EXECUTABLE));
    const qint64 start = QDateTime::currentMSecsSinceEpoch();
    process.start();
    QByteArray output;
    std::optional<FirstPaint> paint;
    base::processEventsUntil(
        [&] {
          output += process.readAllStandardOutput();
          return (paint = firstPaintIn(output, QStringLiteral("bare window"))).has_value();
        },
        kWaitMs);
    std::optional<Sample> sample;
    if (paint) {
      base::processEventsUntil([] { return false; }, kSettleMs);
      sample = Sample{paint->atMs - start, peakKbOf(paint->pid)};
    }
    process.kill();
    process.waitForFinished();
    return sample;
  }

 private:
  const QTemporaryDir& dir_;
  WindowOutput output_;
  std::shared_ptr<multi_window::MultiWindowHub> hub_;
};

void report(const char* name, std::vector<Sample> samples) {
  if (samples.empty()) {
    std::fprintf(gReport, "%-32s no run reported a first paint\n", name);
    return;
  }
  std::vector<qint64> open, peak;
  for (const Sample& s : samples) {
    open.push_back(s.openMs);
    peak.push_back(s.peakKb);
  }
  std::sort(open.begin(), open.end());
  std::sort(peak.begin(), peak.end());
  std::fprintf(gReport, "%-32s runs %2zu  open ms: median %5lld  min %5lld  max %5lld   peak memory (VmHWM) median %7lld kB\n",
              name, samples.size(), static_cast<long long>(open[open.size() / 2]), static_cast<long long>(open.front()),
              static_cast<long long>(open.back()), static_cast<long long>(peak[peak.size() / 2]));
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 5;
  QTemporaryDir dir;
  // The tool windows and their hub live in a home of their own.
  for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) {
    qputenv(name, dir.path().toUtf8());
  }
  // The windows inherit this program's standard output and error; they append to one file.
  const QString outputPath = dir.filePath(QStringLiteral("windows.out"));
  std::fflush(nullptr);
  const int reportFd = dup(STDOUT_FILENO);
  const int outputFd = open(QFile::encodeName(outputPath).constData(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  if (reportFd < 0 || outputFd < 0 || dup2(outputFd, STDOUT_FILENO) < 0 || dup2(outputFd, STDERR_FILENO) < 0) {
    std::perror("window_open_bench: cannot redirect the output");
    return 1;
  }
  close(outputFd);
  gReport = fdopen(reportFd, "w");

  QApplication app(argc, argv);
  base::WindowScope scope;
  Bench bench(dir, outputPath);

  struct Target {
    const char* name;
    std::optional<multi_window::EnumWindow> window;
    std::vector<Sample> samples;
  };
  std::vector<Target> targets = {{"bare Qt Widgets window", std::nullopt, {}}};
  std::vector<QByteArray> names;  // the targets point into these
  names.reserve(argc);
  for (int i = 2; i < argc; ++i) {
    const auto window = multi_window::EnumWindow::getEnumById(QString::fromLocal8Bit(argv[i]).toInt());
    if (!window.isToolWindow()) {
      std::fprintf(gReport, "window_open_bench: %s is no tool window\n", argv[i]);
      return 2;
    }
    names.push_back(QStringLiteral("window %1 (%2)").arg(window.windowName()).arg(window.id()).toUtf8());
    targets.push_back({names.back().constData(), window, {}});
  }
  if (targets.size() == 1) {
    targets.push_back({"engine list window (10)", multi_window::EnumWindow::AI_ENGINE_LIST, {}});
    targets.push_back({"SD advanced settings window (20)", multi_window::EnumWindow::AI_SD_ADVANCE, {}});
  }
  // Interleaved, so a slow stretch of the machine hits every target alike. A first round is not
  // counted: on a designer's machine the programs are in the page cache and the windows have written
  // what they write at their first start (the engine list, finding no engine in a new home, closes).
  for (int run = -1; run < runs; ++run) {
    for (Target& t : targets) {
      const auto sample = t.window ? bench.openToolWindow(*t.window, run >= 0) : Bench::openBareWindow();
      if (sample && run >= 0) t.samples.push_back(*sample);
    }
  }
  for (const Target& t : targets) report(t.name, t.samples);
  std::fflush(gReport);
  return 0;
}
