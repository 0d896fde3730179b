// How long a tool window takes to open and how much memory it holds, against a bare Qt Widgets window.
//
// This program plays the main window: it serves the window hub and opens the engine list (10) and the
// Stable Diffusion settings (20) windows with launchMultiWindow, as real `lumetra` processes, one at a
// time, several times each. A run is timed from the call of launchMultiWindow to the first paint the
// tool window reports on its standard output; its peak memory is the process's VmHWM from /proc, read
// once the window has settled. A bare Qt Widgets window process of the same size is measured in the same
// way in the same run, as the floor that Qt and the system set.
//
//   window_open_bench [runs]     (default 5 runs per window)
//
// The tool windows run in a temporary home, so the user's settings are not touched.
#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "app/multi_window/hub/enum_window.h"
#include "app/multi_window/hub/launch_multi_window.h"
#include "app/multi_window/hub/multi_window_hub.h"
#include "app/multi_window/hub/window_message_handler.h"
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

class Bench {
 public:
  explicit Bench(const QTemporaryDir& dir) : dir_(dir) {
    // Each tool window prints into its own file; the wrapper keeps the command line the hub builds.
    const QString wrapper = dir_.filePath(QStringLiteral("tool_window.sh"));
    QFile script(wrapper);
    script.open(QIODevice::WriteOnly);
    script.write(QStringLiteral("#!/bin/sh\nexec '%1' \"$@\" >>'%2/tool-'\"$2\"'.out' 2>&1\n")
                     .arg(QStringLiteral(LUMETRA_EXECUTABLE), dir_.path())
                     .toUtf8());
    script.close();
    script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
    multi_window::HubOptions options;
    options.serverName = dir_.path() + QStringLiteral("/hub");
    options.executable = wrapper;
    hub_ = std::make_shared<multi_window::MultiWindowHub>(options);
    if (!hub_->listen()) throw std::runtime_error(hub_->errorString().toStdString());
    services_factory::registerInstance<multi_window::MultiWindowService>(hub_);
    multi_window::installWindowMessageHandler();
  }

  std::optional<Sample> openToolWindow(const multi_window::EnumWindow& window) {
    const QString out = dir_.filePath(QStringLiteral("tool-%1.out").arg(window.id()));
    QFile::remove(out);
    const qint64 start = QDateTime::currentMSecsSinceEpoch();
    base::runToCompletion(multi_window::launchMultiWindow(window), kWaitMs);
    const QString who = QStringLiteral("multi-window: window %1").arg(window.id());
    std::optional<FirstPaint> paint;
    base::processEventsUntil([&] { return (paint = firstPaintIn(readAllOf(out), who)).has_value(); }, kWaitMs);
    std::optional<Sample> sample;
    if (paint) {
      base::processEventsUntil([] { return false; }, kSettleMs);
      sample = Sample{paint->atMs - start, peakKbOf(paint->pid)};
    } else {
      std::fprintf(stderr, "window %d did not report a first paint:\n%s\n", window.id(), readAllOf(out).constData());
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
  std::shared_ptr<multi_window::MultiWindowHub> hub_;
};

void report(const char* name, std::vector<Sample> samples) {
  if (samples.empty()) {
    std::printf("%-32s no run reported a first paint\n", name);
    return;
  }
  std::vector<qint64> open, peak;
  for (const Sample& s : samples) {
    open.push_back(s.openMs);
    peak.push_back(s.peakKb);
  }
  std::sort(open.begin(), open.end());
  std::sort(peak.begin(), peak.end());
  std::printf("%-32s runs %2zu  open ms: median %5lld  min %5lld  max %5lld   peak memory (VmHWM) median %7lld kB\n",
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
  QApplication app(argc, argv);
  base::WindowScope scope;
  Bench bench(dir);

  struct Target {
    const char* name;
    std::optional<multi_window::EnumWindow> window;
    std::vector<Sample> samples;
  };
  std::vector<Target> targets = {{"bare Qt Widgets window", std::nullopt, {}},
                                 {"engine list window (10)", multi_window::EnumWindow::AI_ENGINE_LIST, {}},
                                 {"SD advanced settings window (20)", multi_window::EnumWindow::AI_SD_ADVANCE, {}}};
  // Interleaved, so a slow stretch of the machine hits every target alike.
  for (int run = 0; run < runs; ++run) {
    for (Target& t : targets) {
      const auto sample = t.window ? bench.openToolWindow(*t.window) : Bench::openBareWindow();
      if (sample) t.samples.push_back(*sample);
    }
  }
  for (const Target& t : targets) report(t.name, t.samples);
  return 0;
}
