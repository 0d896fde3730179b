// Real tool window processes (the fake tool window program) under a hub on a name of this test's own.
#include <gtest/gtest.h>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include "app/grpc/window_secret.h"
#include "app/multi_window/launch_multi_window.h"
#include "app/multi_window/spare_window.h"
#include "foundation/base/async.h"
#include "tests/app/multi_window/test_support.h"

using multi_window::EnumWindow;
using namespace multi_window_test;

namespace {

QCoro::Task<QSizeF> slowSameSize(QSizeF designSize, bool) {
  // Gives a second launch the chance to start while the first is still sizing.
  co_await base::delay(20);
  co_return designSize;
}

class ToolWindowProcessTest : public HubTest {
 protected:
  void SetUp() override {
    HubTest::SetUp();
    ASSERT_TRUE(QDir(dir_.path()).mkpath(QStringLiteral("record")));
    qputenv("LUMETRA_FAKE_TOOL_WINDOW_RECORD", recordDir().toUtf8());
    makeHub(options());
    QObject::connect(hub_.get(), &multi_window::MultiWindowHub::windowStarted, [this](int id, qint64 pid) {
      started_.push_back(id);
      startedPids_.push_back(pid);
    });
    QObject::connect(hub_.get(), &multi_window::MultiWindowHub::windowRegistered,
                     [this](int id) { registered_.push_back(id); });
    main_ = std::make_unique<BusRecorder>();
  }

  virtual multi_window::HubOptions options() {
    multi_window::HubOptions options = hubOptions(QStringLiteral(LUMETRA_FAKE_TOOL_WINDOW));
    options.spareWindowDelayMs = spareWindowDelayMs();
    return options;
  }
  virtual int spareWindowDelayMs() const { return -1; }

  void TearDown() override {
    // Every started window must end with its test; waiting for it keeps processes from piling up.
    if (hub_) hub_->closeAllWindows();
    if (hub_) base::processEventsUntil([this] { return hub_->subWindowIds().isEmpty(); }, kWaitMs);
    main_.reset();
    HubTest::TearDown();
    qunsetenv("LUMETRA_FAKE_TOOL_WINDOW_RECORD");
  }

  QString recordDir() const { return dir_.path() + QStringLiteral("/record"); }
  QString recordOf(int id) const {
    QFile file(QDir(recordDir()).filePath(QStringLiteral("%1.txt").arg(id)));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
  }
  bool waitRegistered(int id) {
    return base::processEventsUntil([&] { return std::count(registered_.begin(), registered_.end(), id) > 0; },
                                    kWaitMs);
  }
  // The reports of one window with that method, in arrival order.
  std::vector<Json> reports(int fromWindowId, const QString& method) const {
    std::vector<Json> out;
    for (const auto& e : main_->events()) {
      if (e.fromWindowId == fromWindowId && e.method == method) out.push_back(e.arguments);
    }
    return out;
  }
  bool waitReports(int fromWindowId, const QString& method, std::size_t n) {
    return base::processEventsUntil([&] { return reports(fromWindowId, method).size() >= n; }, kWaitMs);
  }

  std::vector<int> started_;
  std::vector<qint64> startedPids_;
  std::vector<int> registered_;
  std::unique_ptr<BusRecorder> main_;
};

// The same windows from a hub that keeps a spare process, started as soon as it is wanted.
class SpareToolWindowTest : public ToolWindowProcessTest {
 protected:
  int spareWindowDelayMs() const override { return 0; }

  static bool running(qint64 pid) { return QFile::exists(QStringLiteral("/proc/%1").arg(pid)); }
  static QByteArray commandLineOf(qint64 pid) {
    QFile file(QStringLiteral("/proc/%1/cmdline").arg(pid));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }
};

// A hub whose first spare says it is waiting and then hangs; every later spare and window is the fake
// tool window.
class HungSpareToolWindowTest : public SpareToolWindowTest {
 protected:
  multi_window::HubOptions options() override {
    const QString program = dir_.filePath(QStringLiteral("hanging_first_spare"));
    QFile script(program);
    EXPECT_TRUE(script.open(QIODevice::WriteOnly));
    script.write(QStringLiteral("#!/bin/sh\n"
                                "if [ \"$1\" = %1 ] && mkdir \"%2\" 2>/dev/null; then printf W >&3; exec sleep 60; fi\n"
                                "exec \"%3\" \"$@\"\n")
                     .arg(QString::fromLatin1(multi_window::kSpareWindowArgument),
                          dir_.filePath(QStringLiteral("hung")), QStringLiteral(LUMETRA_FAKE_TOOL_WINDOW))
                     .toUtf8());
    script.close();
    script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
    multi_window::HubOptions options = SpareToolWindowTest::options();
    options.executable = program;
    options.spareHandTimeoutMs = 200;
    return options;
  }
};

// Whether this process may choose the next process id: writing ns_last_pid takes the right to
// administer its process-id namespace, which root has, and so has anyone in a namespace of their own.
bool canChooseProcessIds() {
  // Anyone may open the file; only the write is refused. Writing back what it holds changes nothing.
  QFile last(QStringLiteral("/proc/sys/kernel/ns_last_pid"));
  if (!last.open(QIODevice::ReadOnly)) return false;
  const QByteArray value = last.readAll().trimmed();
  last.close();
  const int fd = ::open("/proc/sys/kernel/ns_last_pid", O_WRONLY);
  if (fd < 0) return false;
  const bool written = ::write(fd, value.constData(), static_cast<size_t>(value.size())) == value.size();
  ::close(fd);
  return written;
}

// Set in the copy of this program that runs one test in a process-id namespace of its own.
constexpr char kInOwnPidNamespace[] = "LUMETRA_TEST_IN_OWN_PID_NAMESPACE";

// Runs the current test again in a copy of this program inside new user and process-id namespaces
// (unprivileged where the system allows user namespaces), where it may choose process ids; answers
// that copy's output, or an error the test fails with.
QString runCurrentTestInOwnPidNamespace(bool* passed) {
  const ::testing::TestInfo& test = *::testing::UnitTest::GetInstance()->current_test_info();
  QProcess copy;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QString::fromLatin1(kInOwnPidNamespace), QStringLiteral("1"));
  copy.setProcessEnvironment(environment);
  copy.setProcessChannelMode(QProcess::MergedChannels);
  copy.start(
      QStringLiteral("unshare"),
      {QStringLiteral("--user"), QStringLiteral("--map-root-user"), QStringLiteral("--pid"), QStringLiteral("--fork"),
       QStringLiteral("--mount-proc"), QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget(),
       QStringLiteral("--gtest_filter=%1.%2")
           .arg(QString::fromLatin1(test.test_suite_name()), QString::fromLatin1(test.name()))});
  const bool finished = copy.waitForFinished(120'000);
  const QString output = QString::fromLocal8Bit(copy.readAll());
  *passed = finished && copy.exitStatus() == QProcess::NormalExit && copy.exitCode() == 0 &&
            output.contains(QStringLiteral("[  PASSED  ] 1 test"));
  return output;
}

// Starts `sleep` as process `pid` where this test may choose the next process id; false otherwise.
// Other processes starting meanwhile may take the id first, so it tries a few times.
bool startSleepAs(QProcess& process, qint64 pid) {
  for (int attempt = 0; attempt < 50; ++attempt) {
    const int fd = ::open("/proc/sys/kernel/ns_last_pid", O_WRONLY);
    if (fd < 0) return false;
    const QByteArray last = QByteArray::number(pid - 1);
    const bool written = ::write(fd, last.constData(), static_cast<size_t>(last.size())) == last.size();
    ::close(fd);
    if (!written) return false;
    process.start(QStringLiteral("sleep"), {QStringLiteral("60")});
    if (!process.waitForStarted()) return false;
    if (process.processId() == pid) return true;
    process.kill();
    process.waitForFinished();
  }
  return false;
}

}  // namespace

TEST_F(ToolWindowProcessTest, LaunchStartsTheWindowWithItsCommandLineAndASecondLaunchOnlyFocusesIt) {
  base::runToCompletion(multi_window::launchMultiWindow(EnumWindow::HOTKEY));
  ASSERT_TRUE(waitReports(70, QStringLiteral("fake_started"), 1));
  EXPECT_EQ(reports(70, QStringLiteral("fake_started"))[0].at("argv"),
            (Json{"multi_window", "70", R"({"windowName":"HOTKEY","args":null})"}));
  ASSERT_TRUE(waitRegistered(70));

  base::runToCompletion(multi_window::launchMultiWindow(EnumWindow::HOTKEY));
  ASSERT_TRUE(waitReports(70, QStringLiteral("fake_received"), 1));
  EXPECT_EQ(reports(70, QStringLiteral("fake_received"))[0],
            (Json{{"from", 0}, {"method", "sub_window_focus"}, {"arguments", {{"windowId", 70}}}}));
  EXPECT_EQ(started_, std::vector<int>{70});
}

TEST_F(ToolWindowProcessTest, TwoQuickLaunchesStartOneProcess) {
  multi_window::launchSettings().sizing = &slowSameSize;
  auto both = []() -> QCoro::Task<void> {
    auto first = multi_window::launchMultiWindow(EnumWindow::AI_ENGINE_LIST, Json{{"n", 1}});
    auto second = multi_window::launchMultiWindow(EnumWindow::AI_ENGINE_LIST, Json{{"n", 2}});
    co_await std::move(first);
    co_await std::move(second);
  };
  base::runToCompletion(both());
  ASSERT_TRUE(waitRegistered(10));
  // The window reports the focus request it was sent while it was still starting.
  ASSERT_TRUE(waitReports(10, QStringLiteral("fake_received"), 1));
  EXPECT_EQ(reports(10, QStringLiteral("fake_received"))[0].at("method"), "sub_window_focus");
  EXPECT_EQ(started_, std::vector<int>{10});
  EXPECT_EQ(reports(10, QStringLiteral("fake_started"))[0].at("argv")[2],
            R"({"windowName":"AI_ENGINE_LIST","args":{"n":1}})");
}

// What makes a process a window never stands where /proc shows it for the window's life: not in its
// environment (readable by the user's other processes), not on its command line (readable by all).
TEST_F(ToolWindowProcessTest, AStartedWindowsEnvironmentAndCommandLineHoldNeitherItsSecretTokenNorStartText) {
  const QString savedSecret = ps_link::mainWindowSecret();
  ps_link::mainWindowSecret() = QStringLiteral("5ecret-of-this-main-window");
  QString token;
  QObject::connect(hub_.get(), &multi_window::MultiWindowHub::windowStarted, [&](int id, qint64) {
    token = multi_window::MultiWindowHubTestAccess::tokensOf(*hub_, id).value(0);
  });
  const QString startText = QStringLiteral(R"({"windowName":"PS_SETTING","args":{"prompt":"a red fox at dawn"}})");
  ASSERT_EQ(hub_->openWindow(30, startText, {}), multi_window::OpenResult::started);
  ps_link::mainWindowSecret() = savedSecret;
  ASSERT_TRUE(waitRegistered(30));
  ASSERT_EQ(token.size(), 64);
  const qint64 pid = startedPids_.at(0);

  // The window has them all the same.
  ASSERT_TRUE(waitReports(30, QStringLiteral("fake_started"), 1));
  EXPECT_EQ(reports(30, QStringLiteral("fake_started"))[0].at("argv")[2], startText.toStdString());
  for (const char* part : {"environ", "cmdline"}) {
    QFile file(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(part)));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << part;
    const QByteArray shown = file.readAll();
    SCOPED_TRACE(part);
    EXPECT_FALSE(shown.isEmpty());
    EXPECT_FALSE(shown.contains("5ecret-of-this-main-window"));
    EXPECT_FALSE(shown.contains(token.toLatin1()));
    EXPECT_FALSE(shown.contains("a red fox at dawn"));
    EXPECT_FALSE(shown.contains("PS_SETTING"));
  }
}

TEST_F(ToolWindowProcessTest, TheWindowIsSetUpAsLaunchedOnceItHasRegistered) {
  base::runToCompletion(multi_window::launchMultiWindow(EnumWindow::PS_SETTING));
  hub_->windowController(30)->setTitle(QStringLiteral("set before it registered"));
  ASSERT_TRUE(waitRegistered(30));
  hub_->invokeMethod(30, QStringLiteral("fake_report_state"));
  ASSERT_TRUE(waitReports(30, QStringLiteral("fake_state"), 1));
  const Json state = reports(30, QStringLiteral("fake_state"))[0];
  EXPECT_EQ(state.at("geometry").at("width"), 581);
  EXPECT_EQ(state.at("geometry").at("height"), 393);
  EXPECT_EQ(state.at("minimumWidth"), 581);
  EXPECT_EQ(state.at("maximumWidth"), 697);
  EXPECT_EQ(state.at("maximumHeight"), 471);
  EXPECT_EQ(state.at("title"), "set before it registered");
  EXPECT_EQ(state.at("frameless"), true);
  EXPECT_EQ(state.at("alwaysOnTop"), false);
  EXPECT_EQ(state.at("visible"), true);
  const Json& g = state.at("geometry");
  const Json& screen = state.at("screen");
  EXPECT_NEAR(g["x"].get<int>() + g["width"].get<int>() / 2.0,
              screen["x"].get<int>() + screen["width"].get<int>() / 2.0, 1);
  EXPECT_NEAR(g["y"].get<int>() + g["height"].get<int>() / 2.0,
              screen["y"].get<int>() + screen["height"].get<int>() / 2.0, 1);
}

TEST_F(ToolWindowProcessTest, AToolWindowsCallReachesTheMainBusWithTheSenderTheHubKnows) {
  base::runToCompletion(multi_window::launchMultiWindow(EnumWindow::ART_MERGE));
  ASSERT_TRUE(waitRegistered(40));
  hub_->invokeMethod(40, QStringLiteral("fake_send"),
                     Json{{"to", 0}, {"method", "advanced_changed"}, {"arguments", nullptr}});
  const auto* event = main_->waitFor(QStringLiteral("advanced_changed"));
  ASSERT_NE(event, nullptr);
  EXPECT_EQ(event->fromWindowId, 40);
  EXPECT_TRUE(event->arguments.is_null());
}

TEST_F(ToolWindowProcessTest, ClosingAllWindowsEndsEveryToolWindowProcess) {
  base::runToCompletion(multi_window::launchMultiWindow(EnumWindow::AI_ENGINE_LIST));
  base::runToCompletion(multi_window::launchMultiWindow(EnumWindow::HOTKEY));
  ASSERT_TRUE(waitRegistered(10));
  ASSERT_TRUE(waitRegistered(70));
  hub_->closeAllWindows();
  ASSERT_TRUE(base::processEventsUntil([&] { return hub_->subWindowIds().isEmpty(); }, kWaitMs));
  ASSERT_TRUE(base::processEventsUntil([&] { return !recordOf(10).isEmpty() && !recordOf(70).isEmpty(); }, kWaitMs));
  EXPECT_EQ(recordOf(10), QStringLiteral("exit closed\n"));
  EXPECT_EQ(recordOf(70), QStringLiteral("exit closed\n"));
}

TEST_F(ToolWindowProcessTest, WhenTheMainWindowGoesItsToolWindowsGoToo) {
  base::runToCompletion(multi_window::launchMultiWindow(EnumWindow::CROP_IMG, Json{{"from", "index"}}));
  ASSERT_TRUE(waitRegistered(60));
  // One more that is still starting when the main window goes.
  base::runToCompletion(multi_window::launchMultiWindow(EnumWindow::PROMPT_WORD));
  ASSERT_EQ(started_, (std::vector<int>{60, 50}));
  const qint64 starting = startedPids_.back();
  main_.reset();
  hub_.reset();
  scope_.reset();
  // The one still starting may not even have been handed its window: it ends before it is one.
  const auto gone = [](qint64 pid) { return !QFile::exists(QStringLiteral("/proc/%1").arg(pid)); };
  ASSERT_TRUE(base::processEventsUntil([&] { return !recordOf(60).isEmpty() && gone(starting); }, kWaitMs));
  EXPECT_TRUE(recordOf(60).startsWith(QStringLiteral("exit ")));
  EXPECT_TRUE(recordOf(50).isEmpty() || recordOf(50).startsWith(QStringLiteral("exit ")));
}

// Two main windows starting at the same moment: both may find the name free, and the one that listens
// second must not remove the first one's socket. Exactly one serves, on the name.
TEST(HubRaceTest, TwoMainWindowsStartingTogetherLeaveExactlyOneServingHub) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  constexpr int kTries = 12;
  for (int i = 0; i < kTries; ++i) {
    SCOPED_TRACE(i);
    const QString name = dir.filePath(QStringLiteral("hub-%1").arg(i));
    // Far enough ahead that both processes are up and waiting, so they try the name together.
    const QString startAt = QString::number(QDateTime::currentMSecsSinceEpoch() + 800);
    QProcess first;
    QProcess second;
    for (QProcess* p : {&first, &second}) {
      p->setProgram(QStringLiteral(LUMETRA_RACING_HUB));
      p->setArguments({name, startAt});
      p->start();
    }
    QByteArray firstSaid;
    QByteArray secondSaid;
    ASSERT_TRUE(base::processEventsUntil(
        [&] {
          firstSaid += first.readAllStandardOutput();
          secondSaid += second.readAllStandardOutput();
          return firstSaid.contains('\n') && secondSaid.contains('\n');
        },
        kWaitMs));
    const int serving = (firstSaid.startsWith("serving") ? 1 : 0) + (secondSaid.startsWith("serving") ? 1 : 0);
    EXPECT_EQ(serving, 1) << firstSaid.toStdString() << secondSaid.toStdString();

    // The hub on the name answers: a stranger's registration is refused.
    RawPeer peer(name);
    EXPECT_TRUE(peer.isConnected());
    peer.send(Json{{"type", "register"}, {"windowId", 70}});
    EXPECT_EQ(peer.nextFrame().value("type", ""), "refused");
    for (QProcess* p : {&first, &second}) {
      p->kill();
      p->waitForFinished();
    }
  }
}

TEST_F(SpareToolWindowTest, TheWaitingSpareBecomesTheWindowWithItsCommandLineAndAnotherSpareFollows) {
  ASSERT_TRUE(base::processEventsUntil([&] { return hub_->spareWaiting(); }, kWaitMs));
  const qint64 spare = hub_->spareProcessId();
  base::runToCompletion(multi_window::launchMultiWindow(EnumWindow::HOTKEY));
  ASSERT_TRUE(waitReports(70, QStringLiteral("fake_started"), 1));
  EXPECT_EQ(reports(70, QStringLiteral("fake_started"))[0].at("argv"),
            (Json{"multi_window", "70", R"({"windowName":"HOTKEY","args":null})"}));
  ASSERT_TRUE(waitRegistered(70));
  EXPECT_EQ(startedPids_, std::vector<qint64>{spare});
  EXPECT_TRUE(commandLineOf(spare).contains(multi_window::kSpareWindowArgument));

  ASSERT_TRUE(
      base::processEventsUntil([&] { return hub_->spareWaiting() && hub_->spareProcessId() != spare; }, kWaitMs));
  const qint64 nextSpare = hub_->spareProcessId();
  base::runToCompletion(multi_window::launchMultiWindow(EnumWindow::PS_SETTING));
  ASSERT_TRUE(waitRegistered(30));
  EXPECT_EQ(startedPids_.back(), nextSpare) << "the spare that followed becomes the next window";
}

TEST_F(SpareToolWindowTest, AWindowOpenedWhileTheSpareIsStillStartingComesAllTheSame) {
  ASSERT_TRUE(base::processEventsUntil([&] { return hub_->spareProcessId() > 0; }, kWaitMs));
  base::runToCompletion(multi_window::launchMultiWindow(EnumWindow::AI_ENGINE_LIST, Json{{"n", 1}}));
  ASSERT_TRUE(waitRegistered(10));
  ASSERT_TRUE(waitReports(10, QStringLiteral("fake_started"), 1));
  EXPECT_EQ(reports(10, QStringLiteral("fake_started"))[0].at("argv")[2],
            R"({"windowName":"AI_ENGINE_LIST","args":{"n":1}})");
}

TEST_F(SpareToolWindowTest, ADeadSpareIsPassedOverForANewProcess) {
  ASSERT_TRUE(base::processEventsUntil([&] { return hub_->spareWaiting(); }, kWaitMs));
  const qint64 spare = hub_->spareProcessId();
  ::kill(static_cast<pid_t>(spare), SIGKILL);
  ASSERT_TRUE(base::processEventsUntil([&] { return !running(spare); }, kWaitMs));
  base::runToCompletion(multi_window::launchMultiWindow(EnumWindow::PS_SETTING));
  ASSERT_TRUE(waitRegistered(30));
  ASSERT_EQ(startedPids_.size(), 1u);
  EXPECT_NE(startedPids_[0], spare);
}

// Once the dead spare has been reaped its id may be another process's, which the hub must leave alone.
// Where this process may not choose process ids, the case runs in a namespace where it may; where
// neither is possible it fails, rather than passing without having run.
TEST_F(SpareToolWindowTest, WhateverTakesTheIdOfADeadSpareIsLeftAlone) {
  if (!canChooseProcessIds()) {
    ASSERT_TRUE(qEnvironmentVariableIsEmpty(kInOwnPidNamespace)) << "no right to choose process ids in the namespace";
    bool passed = false;
    const QString output = runCurrentTestInOwnPidNamespace(&passed);
    EXPECT_TRUE(passed) << "process ids cannot be chosen here, and the case did not pass in a namespace of its own "
                           "(run as root, or allow unprivileged user namespaces):\n"
                        << output.toStdString();
    return;
  }
  ASSERT_TRUE(base::processEventsUntil([&] { return hub_->spareWaiting(); }, kWaitMs));
  const qint64 spare = hub_->spareProcessId();
  ::kill(static_cast<pid_t>(spare), SIGKILL);
  ASSERT_TRUE(base::processEventsUntil([&] { return !running(spare); }, kWaitMs));
  QProcess other;
  ASSERT_TRUE(startSleepAs(other, spare)) << "no process could be started as " << spare;
  base::runToCompletion(multi_window::launchMultiWindow(EnumWindow::PS_SETTING));
  ASSERT_TRUE(waitRegistered(30));
  EXPECT_EQ(other.state(), QProcess::Running);
  EXPECT_FALSE(other.waitForFinished(1000)) << "the process that took the spare's id was signalled";
  other.kill();
  other.waitForFinished();
}

TEST_F(HungSpareToolWindowTest, AHungSpareIsEndedAndTheWindowStartsAsANewProcess) {
  ASSERT_TRUE(base::processEventsUntil([&] { return hub_->spareWaiting(); }, kWaitMs));
  const qint64 spare = hub_->spareProcessId();
  base::runToCompletion(multi_window::launchMultiWindow(EnumWindow::PS_SETTING));
  ASSERT_TRUE(waitRegistered(30));
  ASSERT_EQ(startedPids_.size(), 1u);
  EXPECT_NE(startedPids_[0], spare);
  EXPECT_TRUE(base::processEventsUntil([&] { return !running(spare); }, kWaitMs)) << "the hung spare was ended";
}

// A spare that is stopped after saying it waits never takes its window. The hub waits for it on the
// event loop, so the main window keeps drawing, and then starts the window as a new process.
TEST_F(SpareToolWindowTest, AStoppedSpareDoesNotHoldTheMainWindowAndTheWindowStillComes) {
  ASSERT_TRUE(base::processEventsUntil([&] { return hub_->spareWaiting(); }, kWaitMs));
  const qint64 spare = hub_->spareProcessId();
  ASSERT_EQ(::kill(static_cast<pid_t>(spare), SIGSTOP), 0);
  int ticks = 0;
  int ticksUntilStarted = -1;
  QTimer tick;
  QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
  QObject::connect(hub_.get(), &multi_window::MultiWindowHub::windowStarted,
                   [&](int, qint64) { ticksUntilStarted = ticks; });
  tick.start(10);
  base::runToCompletion(multi_window::launchMultiWindow(EnumWindow::PS_SETTING));
  // A second open while the spare is being waited for only focuses the window on its way.
  base::runToCompletion(multi_window::launchMultiWindow(EnumWindow::PS_SETTING));
  ASSERT_TRUE(waitRegistered(30));
  ASSERT_EQ(startedPids_.size(), 1u);
  EXPECT_NE(startedPids_[0], spare);
  EXPECT_GE(ticksUntilStarted, 5) << "the event loop stood still while the spare was waited for";
  EXPECT_TRUE(base::processEventsUntil([&] { return !running(spare); }, kWaitMs)) << "the stopped spare was ended";
}

TEST_F(SpareToolWindowTest, TheSpareEndsWithItsHub) {
  ASSERT_TRUE(base::processEventsUntil([&] { return hub_->spareWaiting(); }, kWaitMs));
  const qint64 spare = hub_->spareProcessId();
  main_.reset();
  hub_.reset();
  scope_.reset();
  EXPECT_TRUE(base::processEventsUntil([&] { return !running(spare); }, kWaitMs));
}

namespace {

// A hub that lets silent connections stay a minute before it drops them.
class CrowdedHubTest : public ToolWindowProcessTest {
 protected:
  multi_window::HubOptions options() override {
    multi_window::HubOptions options = ToolWindowProcessTest::options();
    options.registrationGraceMs = 60000;
    return options;
  }
};

}  // namespace

// Another process of the user fills the hub's waiting room with silent connections; a window the hub
// started still gets in and registers, and the crowd itself stays bounded.
TEST_F(CrowdedHubTest, AWindowRegistersThoughOtherProcessesCrowdTheHub) {
  const int allowance = multi_window::HubOptions().maxUnregisteredConnections;
  std::vector<std::unique_ptr<RawPeer>> strangers;
  for (int i = 0; i < allowance + 4; ++i) strangers.push_back(std::make_unique<RawPeer>(hubName()));
  settle();
  base::runToCompletion(multi_window::launchMultiWindow(EnumWindow::PS_SETTING));
  ASSERT_TRUE(waitRegistered(30));
  settle();
  EXPECT_EQ(std::count_if(strangers.begin(), strangers.end(), [](const auto& peer) { return peer->isConnected(); }),
            allowance);
}

namespace {

// A hub whose windows wait at the door until the test opens it: their process is started and handed its
// window, but the program runs only once the file "go" exists. The process stays the same one.
class GatedToolWindowTest : public ToolWindowProcessTest {
 protected:
  multi_window::HubOptions options() override {
    const QString program = dir_.filePath(QStringLiteral("gated_window"));
    QFile script(program);
    EXPECT_TRUE(script.open(QIODevice::WriteOnly));
    script.write(QStringLiteral("#!/bin/sh\n"
                                "n=0; while [ ! -e \"%1\" ] && [ $n -lt 3000 ]; do sleep 0.02; n=$((n+1)); done\n"
                                "exec \"%2\" \"$@\"\n")
                     .arg(goFile(), QStringLiteral(LUMETRA_FAKE_TOOL_WINDOW))
                     .toUtf8());
    script.close();
    script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
    multi_window::HubOptions options = ToolWindowProcessTest::options();
    options.executable = program;
    return options;
  }
  QString goFile() const { return dir_.filePath(QStringLiteral("go")); }
};

}  // namespace

// Another process of the user learns all a started window has: its environment, its command line, even
// its token. It registers first, and is refused; the window then registers as it would have.
TEST_F(GatedToolWindowTest, AStrangerWithTheWindowsEnvironmentCommandLineAndTokenCannotRegisterButTheWindowCan) {
  QString token;
  QObject::connect(hub_.get(), &multi_window::MultiWindowHub::windowStarted, [&](int id, qint64) {
    token = multi_window::MultiWindowHubTestAccess::tokensOf(*hub_, id).value(0);
  });
  const QString startText = QStringLiteral(R"({"windowName":"PS_SETTING","args":null})");
  ASSERT_EQ(hub_->openWindow(30, startText, {}), multi_window::OpenResult::started);
  ASSERT_EQ(token.size(), 64);
  const qint64 pid = startedPids_.at(0);

  // It is started as the window was, `multi_window_handed`. posix_spawn returns once the child has its
  // new memory, which may be before the kernel has noted where its environment lies: /proc then shows none.
  QByteArray environmentText;
  ASSERT_TRUE(base::processEventsUntil(
      [&] {
        QFile environmentFile(QStringLiteral("/proc/%1/environ").arg(pid));
        environmentText = environmentFile.open(QIODevice::ReadOnly) ? environmentFile.readAll() : QByteArray();
        return environmentText.contains(multi_window::kHubNameEnvironmentVariable);
      },
      kWaitMs));
  multi_window::SpareAssignment stolen;
  for (const QByteArray& entry : environmentText.split('\0')) {
    const qsizetype eq = entry.indexOf('=');
    if (eq > 0)
      stolen.environment.insert(QString::fromLocal8Bit(entry.left(eq)), QString::fromLocal8Bit(entry.mid(eq + 1)));
  }
  ASSERT_TRUE(stolen.environment.contains(QString::fromLatin1(multi_window::kHubNameEnvironmentVariable)));
  // The stranger keeps its own record of how it ended.
  const QString strangerRecord = dir_.filePath(QStringLiteral("stranger"));
  ASSERT_TRUE(QDir().mkpath(strangerRecord));
  stolen.environment.insert(QStringLiteral("LUMETRA_FAKE_TOOL_WINDOW_RECORD"), strangerRecord);
  stolen.arguments = QStringList{QStringLiteral("multi_window"), QStringLiteral("30"), startText};
  stolen.registrationToken = token;
  QObject holder;
  QString error;
  const qint64 stranger =
      multi_window::startHandedWindow(QStringLiteral(LUMETRA_FAKE_TOOL_WINDOW), stolen, kWaitMs, &holder, &error);
  ASSERT_GT(stranger, 0) << error.toStdString();

  const auto strangerEnd = [&] {
    QFile file(QDir(strangerRecord).filePath(QStringLiteral("30.txt")));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
  };
  ASSERT_TRUE(base::processEventsUntil([&] { return !strangerEnd().isEmpty() || !registered_.empty(); }, kWaitMs));
  EXPECT_TRUE(registered_.empty()) << "the stranger took window 30";
  // Refused, it loses the hub first; closing its window may be recorded after.
  EXPECT_TRUE(strangerEnd().startsWith(QStringLiteral("exit hub-lost\n"))) << strangerEnd().toStdString();

  QFile go(goFile());
  ASSERT_TRUE(go.open(QIODevice::WriteOnly));
  go.close();
  ASSERT_TRUE(waitRegistered(30));
  EXPECT_EQ(registered_, std::vector<int>{30});
  ASSERT_TRUE(waitReports(30, QStringLiteral("fake_started"), 1));
  EXPECT_EQ(reports(30, QStringLiteral("fake_started"))[0].at("argv")[2], startText.toStdString());
  EXPECT_TRUE(recordOf(30).isEmpty()) << recordOf(30).toStdString();
}
