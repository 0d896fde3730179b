// The longest UI-thread stall of designer actions in the running program: the real lumetra in a
// designer's session over the stand-ins (tests/e2e/designer_session.h), on a 2560 x 1440 screen, with
// the same photo-like records the in-process benchmark (ui_stall_bench) uses, so that each of its rows
// can be read beside the same action here.
//
// A second driver connection to the tool window keeps one "ping" in flight; the driver answers it on
// the window's UI thread, so the longest round trip while an action runs is the longest time a press
// would have waited. The round trip costs a little on its own: the idle figure (the longest round trip
// over a quiet stretch before each action) is printed beside each run.
//
//   running_window_stall [--filter <id part>] [--repeat <n>] [--list]
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include "bench/ui_stall/data_maker.h"
#include "bench/ui_stall/peer_thread.h"
#include "bench/ui_stall/photo_webui.h"
#include "bench/ui_stall/running_screen.h"
#include "testing/fake_http/fake_http_server.h"
#include "tests/e2e/designer_session.h"

namespace {

using e2e::kWaitMs;
using e2e::pollUntil;

using ui_stall::kRunningScreen;
constexpr int kRecords = 50;
constexpr int kRecordSide = 1024;
// The quiet stretch before an action whose longest round trip is the idle figure.
constexpr int kIdleMs = 1500;
// How long after an action's visible end the measure goes on, for what it started off the UI thread
// (decodes, thumbnails, the history write) to come back, as the in-process benchmark does.
constexpr int kAfterWorkMs = 1500;

// One ping in flight at all times on its own connection; records the longest round trip.
class Pinger {
 public:
  explicit Pinger(const QString& socketName) {
    thread_ = std::thread([this, socketName] {
      ui_driver::UiDriverClient ping;
      if (!ping.connectTo(socketName, 20000)) {
        failed_ = true;
        return;
      }
      ready_ = true;
      while (!stop_) {
        QElapsedTimer clock;
        clock.start();
        ping.call({QStringLiteral("ping")}, 60000);
        const long long us = clock.nsecsElapsed() / 1000;
        long long longest = longestUs_.load();
        while (us > longest && !longestUs_.compare_exchange_weak(longest, us)) {
        }
        // A breath between pings, so that the window's loop is not kept turning by the measure alone.
        QThread::usleep(500);
      }
    });
  }
  ~Pinger() {
    stop_ = true;
    thread_.join();
  }
  bool waitReady() {
    while (!ready_ && !failed_) QThread::msleep(10);
    return ready_;
  }
  // The longest round trip since the last take, in ms.
  double take() { return longestUs_.exchange(0) / 1000.0; }

 private:
  std::atomic<bool> stop_{false};
  std::atomic<bool> ready_{false};
  std::atomic<bool> failed_{false};
  std::atomic<long long> longestUs_{0};
  std::thread thread_;
};

struct Figure {
  double stallMs = 0;
  double idleMs = 0;
  QString error;
};

// What a run has at hand: the started session and the shared data.
struct Run {
  e2e::DesignerSession& session;
  ui_stall::DataMaker& data;
};

// Measures `action` (which answers false with why() set when it could not do its part) on the tool
// window `windowId`, then waits kAfterWorkMs more.
Figure measure(Run& run, int windowId, const std::function<bool()>& action) {
  Pinger pinger(QStringLiteral("%1-w%2").arg(run.session.driverName()).arg(windowId));
  if (!pinger.waitReady()) return {0, 0, QStringLiteral("no ping connection to window %1").arg(windowId)};
  QThread::msleep(kIdleMs);
  Figure figure;
  figure.idleMs = pinger.take();
  if (!action()) figure.error = run.session.why().left(400);
  QThread::msleep(kAfterWorkMs);
  figure.stallMs = pinger.take();
  return figure;
}

// Waits until the main window's spare for the next window, started a moment after a window opens, is
// ready: its start-up is another process's and no part of the action measured next.
bool waitForNextSpare(Run& run) {
  return pollUntil([&] { return run.session.lumetra().out().count("waits for its window") >= 2; });
}

bool fail(Run&, const QString& what) {
  std::fprintf(stderr, "  could not: %s\n", qPrintable(what));
  return false;
}

bool writeFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// The canvas-extension window opened from the index screen's outpaint, its first-use guide finished,
// with `records` records in its history.
bool openCanvasExtension(Run& run, ui_driver::UiDriverClient& tool) {
  e2e::DesignerSession& session = run.session;
  if (!writeFile(session.usrPath() + QStringLiteral("/extends_history.json"),
                 run.data.historyStore(QStringLiteral("extend"), AIOperateKey::expand_pic, kRecords, kRecordSide)))
    return fail(run, QStringLiteral("the history file"));
  if (session.chooseOperation({QStringLiteral("AI扩图"), QStringLiteral("Outpaint")}).isEmpty() ||
      !session.generate() || !session.connectToolWindow(60, tool))
    return fail(run, session.why().left(400));
  if (!tool.waitFor(QStringLiteral("cropGuideButton"), kWaitMs).ok) return fail(run, QStringLiteral("the guide"));
  const auto step = [&] { return tool.property(QStringLiteral("cropGuide"), QStringLiteral("step")).value; };
  if (!session.tap(tool, QStringLiteral("cropGuideButton")) || !pollUntil([&] { return step() == "2"; }) ||
      !session.tap(tool, QStringLiteral("cropGuideButton")) || !tool.waitGone(QStringLiteral("cropGuide"), kWaitMs).ok)
    return fail(run, QStringLiteral("the guide to finish"));
  if (!waitForNextSpare(run)) return fail(run, QStringLiteral("the next spare window"));
  return true;
}

Figure extensionRecordsTab(Run& run) {
  ui_driver::UiDriverClient tool;
  if (!openCanvasExtension(run, tool)) return {0, 0, QStringLiteral("the window did not open")};
  return measure(run, 60, [&] {
    return run.session.tap(tool, QStringLiteral("aiWinTab1")) && tool.waitFor(QStringLiteral("cropResult"), kWaitMs).ok;
  });
}

Figure extensionRecordTapped(Run& run) {
  ui_driver::UiDriverClient tool;
  if (!openCanvasExtension(run, tool)) return {0, 0, QStringLiteral("the window did not open")};
  if (!run.session.tap(tool, QStringLiteral("aiWinTab1")) || !tool.waitFor(QStringLiteral("cropResult"), kWaitMs).ok ||
      !tool.waitFor(QStringLiteral("cropHistoryTile#2"), kWaitMs).ok)
    return {0, 0, QStringLiteral("the records tab did not open")};
  QThread::msleep(kAfterWorkMs);
  // The strip lists the newest first; the third tile is the third record.
  return measure(run, 60, [&] { return run.session.tap(tool, QStringLiteral("cropHistoryTile#2")); });
}

Figure extensionAnswer(Run& run) {
  ui_driver::UiDriverClient tool;
  if (!openCanvasExtension(run, tool)) return {0, 0, QStringLiteral("the window did not open")};
  if (!tool.waitFor(QStringLiteral("generateAIButton"), kWaitMs).ok)
    return {0, 0, QStringLiteral("no generate button")};
  return measure(run, 60, [&] {
    return run.session.tap(tool, QStringLiteral("generateAIButton")) &&
           tool.waitFor(QStringLiteral("cropResult"), kWaitMs).ok;
  });
}

Figure recordTab(Run& run) {
  e2e::DesignerSession& session = run.session;
  if (!writeFile(session.usrPath() + QStringLiteral("/mix_history.json"),
                 run.data.historyStore(QStringLiteral("mix"), AIOperateKey::art_fusion, kRecords, kRecordSide)))
    return {0, 0, QStringLiteral("the history file")};
  ui_driver::UiDriverClient window;
  if (!session.chooseOperation(QStringLiteral("风格融合")) || !session.generate() ||
      !session.connectToolWindow(40, window) || !window.waitFor(QStringLiteral("aiWinTab1"), kWaitMs).ok)
    return {0, 0, QStringLiteral("the window did not open: ") + session.why().left(400)};
  if (!waitForNextSpare(run)) return {0, 0, QStringLiteral("no next spare window")};
  return measure(run, 40, [&] {
    // Every record's tile made (the strip makes them a slice per turn of the event loop).
    return session.tap(window, QStringLiteral("aiWinTab1")) &&
           window.waitFor(QStringLiteral("recordTile%1").arg(kRecords - 1), kWaitMs).ok;
  });
}

struct Action {
  QString id;
  QString what;
  QString data;
  // The side of the picture the WebUI answers with; 0: the stand-in WebUI process.
  int answerSide;
  std::function<Figure(Run&)> run;
};

std::vector<Action> actions() {
  const QString records = QStringLiteral("50 records of 1024 px photos");
  std::vector<Action> list{
      {QStringLiteral("extension_records_tab"), QStringLiteral("canvas-extension records tab tapped"), records, 0,
       extensionRecordsTab},
      {QStringLiteral("extension_record_tapped"), QStringLiteral("canvas-extension record tapped"), records, 0,
       extensionRecordTapped},
  };
  for (const int side : {1024, 2048})
    list.push_back({QStringLiteral("extension_answer_%1").arg(side),
                    QStringLiteral("canvas-extension generation, WebUI answer arriving"),
                    QStringLiteral("a photo-like %1 px picture, ").arg(side) + records, side, extensionAnswer});
  list.push_back(
      {QStringLiteral("record_tab"), QStringLiteral("style-fusion record tab tapped"), records, 0, recordTab});
  return list;
}

QString load() {
  QFile file(QStringLiteral("/proc/loadavg"));
  if (!file.open(QIODevice::ReadOnly)) return QStringLiteral("?");
  return QString::fromLatin1(file.readAll()).section(QLatin1Char(' '), 0, 2);
}

QString spread(std::vector<double> values) {
  if (values.empty()) return QStringLiteral("-");
  std::sort(values.begin(), values.end());
  return QStringLiteral("%1 ms (%2 - %3)")
      .arg(values[values.size() / 2], 0, 'f', 1)
      .arg(values.front(), 0, 'f', 1)
      .arg(values.back(), 0, 'f', 1);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QCommandLineParser parser;
  parser.addHelpOption();
  const QCommandLineOption filterOption(QStringLiteral("filter"), QStringLiteral("Only actions whose id holds this."),
                                        QStringLiteral("id part"));
  const QCommandLineOption repeatOption(QStringLiteral("repeat"), QStringLiteral("Runs per action (default 5)."),
                                        QStringLiteral("n"), QStringLiteral("5"));
  const QCommandLineOption listOption(QStringLiteral("list"), QStringLiteral("Name the actions and end."));
  parser.addOptions({filterOption, repeatOption, listOption});
  parser.process(app);
  const int repeat = std::max(1, parser.value(repeatOption).toInt());

  std::vector<Action> chosen;
  for (Action& action : actions())
    if (action.id.contains(parser.value(filterOption))) chosen.push_back(std::move(action));
  if (parser.isSet(listOption)) {
    for (const Action& action : chosen)
      std::printf("%s\t%s\t%s\n", qPrintable(action.id), qPrintable(action.what), qPrintable(action.data));
    return 0;
  }

  // The pictures are made once per machine, in the same cache as the in-process benchmark's.
  QTemporaryDir dataDir;
  ui_stall::DataMaker data(dataDir.path(), QDir::homePath() + QStringLiteral("/.cache/lumetra-ui-stall-bench"));
  std::printf("running lumetra %s, screen %dx%d, %d runs per action, %d cores, load %s\n", LUMETRA_EXECUTABLE,
              kRunningScreen.width(), kRunningScreen.height(), repeat, QThread::idealThreadCount(), qPrintable(load()));
  std::fflush(stdout);

  struct Row {
    const Action* action;
    std::vector<double> stalls;
    std::vector<double> idles;
    QString loadAtStart;
    int failed = 0;
  };
  std::vector<Row> rows;
  for (const Action& action : chosen) {
    Row row{&action, {}, {}, load()};
    for (int i = 0; i < repeat; ++i) {
      std::unique_ptr<ui_stall::PhotoAnsweringWebUi> webUi;
      if (action.answerSide > 0) {
        webUi = std::make_unique<ui_stall::PhotoAnsweringWebUi>(
            data.photoBytes(QSize(action.answerSide, action.answerSide), 7));
        if (!webUi->isStarted()) {
          std::fprintf(stderr, "the answering WebUI did not start\n");
          return 1;
        }
        qputenv(e2e::kWebUiUrlVariable, webUi->url().toUtf8());
      } else {
        qunsetenv(e2e::kWebUiUrlVariable);
      }
      e2e::DesignerSession session(e2e::DesignerSessionOptions{true, {}, kRunningScreen});
      Figure figure;
      if (!session.start()) {
        figure.error = QStringLiteral("the session did not start: ") + session.why().left(400);
      } else {
        Run run{session, data};
        figure = action.run(run);
      }
      if (figure.error.isEmpty()) {
        row.stalls.push_back(figure.stallMs);
        row.idles.push_back(figure.idleMs);
        std::printf("%s run %d: longest %.1f ms (idle %.1f ms)\n", qPrintable(action.id), i + 1, figure.stallMs,
                    figure.idleMs);
      } else {
        ++row.failed;
        std::printf("%s run %d: failed: %s\n", qPrintable(action.id), i + 1, qPrintable(figure.error));
      }
      std::fflush(stdout);
    }
    rows.push_back(std::move(row));
  }

  std::printf(
      "\n| action | id | data | longest stall, median (min - max) | idle ping | load at start |\n"
      "|---|---|---|---|---|---|\n");
  for (const Row& row : rows) {
    std::printf("| %s | %s | %s | %s%s | %s | %s |\n", qPrintable(row.action->what), qPrintable(row.action->id),
                qPrintable(row.action->data), qPrintable(spread(row.stalls)),
                row.failed ? qPrintable(QStringLiteral(", %1 runs failed").arg(row.failed)) : "",
                qPrintable(spread(row.idles)), qPrintable(row.loadAtStart));
  }
  std::printf("load at the end %s\n", qPrintable(load()));
  return 0;
}
