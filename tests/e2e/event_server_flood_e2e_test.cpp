// Another local user floods the main window's event port while a designer works, first holding idle
// connections, then reconnecting each one the moment it is closed: the plug-in's events and the tool
// windows' calls are still answered. The main window's processor time over each span is printed for
// the record (speed is the bench's to judge, not this test's).
#include <unistd.h>

#include <cstdio>

#include <gtest/gtest.h>
#include <QElapsedTimer>

#include "foundation/base/async.h"
#include "testing/fake_ps_plugin/fake_ps_plugin_events.h"
#include "tests/app/grpc/grpc_test_support.h"
#include "tests/e2e/designer_session.h"

namespace {
using e2e::kWaitMs;
using grpc_test::ConnectionFlood;

constexpr int kHeldConnections = 64;
// Beyond the connections the window serves, so a window that takes the flood in still turns some away.
constexpr int kReconnectingConnections = kHeldConnections + 16;
// Long enough for the processor time to mean something at the kernel's tick.
constexpr int kMeasuredSpanMs = 5000;

// The processor time a process has used so far, in clock ticks (utime and stime of /proc/<pid>/stat).
long long cpuTicks(qint64 pid) {
  const QByteArray stat = e2e::readAllOf(QStringLiteral("/proc/%1/stat").arg(pid));
  // The fields after the command name, which is in parentheses and may hold spaces: state is the first.
  const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
  return fields.size() > 12 ? fields[11].toLongLong() + fields[12].toLongLong() : -1;
}

class CpuSpan {
 public:
  explicit CpuSpan(qint64 pid) : pid_(pid), startTicks_(cpuTicks(pid)) { wall_.start(); }
  // Lets at least `ms` pass in all, running this thread's events.
  void lastAtLeast(int ms) {
    e2e::pollUntil([&] { return wall_.elapsed() >= ms; }, ms + kWaitMs);
  }
  void print(const char* what) const {
    const double seconds = static_cast<double>(wall_.elapsed()) / 1000.0;
    const double cpuSeconds =
        static_cast<double>(cpuTicks(pid_) - startTicks_) / static_cast<double>(::sysconf(_SC_CLK_TCK));
    std::printf("main window processor time, %s: %.2f s over %.1f s (%.1f %% of a core)\n", what, cpuSeconds, seconds,
                seconds > 0 ? 100.0 * cpuSeconds / seconds : 0.0);
    std::fflush(stdout);
  }

 private:
  qint64 pid_;
  long long startTicks_;
  QElapsedTimer wall_;
};

int eventPort(e2e::DesignerSession& session) {
  const Json overrides =
      Json::parse(e2e::readAllOf(session.path(QStringLiteral("overrides.json"))).toStdString(), nullptr, false);
  return overrides.is_object() && overrides.contains("psEventPort") && overrides["psEventPort"].is_number_integer()
             ? overrides["psEventPort"].get<int>()
             : 0;
}

// A selection event as the plug-in sends it, on a connection of its own.
bool isPluginEventAnswered(int port) {
  fake_ps_plugin::FakePsPluginEvents plugin(QStringLiteral("127.0.0.1"), port);
  const fake_ps_plugin::RawEventResult r =
      base::runToCompletion(plugin.sendSelection(QStringLiteral("{\"bounds\":[0,0,10,10]}")), kWaitMs);
  if (!r.ok()) std::printf("plug-in event failed: %s\n", qPrintable(r.error));
  return r.ok() && r.msg == QStringLiteral("success");
}

TEST(EventServerFloodE2e, AnotherUsersFloodLeavesThePluginAndTheToolWindowsServed) {
  const passwd* user = grpc_test::otherUser();
  if (!user) GTEST_SKIP() << "playing another user needs root and a user named nobody";
  e2e::DesignerSession session;
  ASSERT_TRUE(session.start()) << session.why().toStdString();
  const int port = eventPort(session);
  ASSERT_GT(port, 0);
  const qint64 pid = session.lumetra().pid();

  CpuSpan quiet(pid);
  quiet.lastAtLeast(2000);
  quiet.print("no flood");

  {
    CpuSpan span(pid);
    ConnectionFlood holding(port, kHeldConnections, ConnectionFlood::Mode::Hold, user, kWaitMs);
    ASSERT_TRUE(holding.waitConnected()) << holding.reports();
    // Every connection of the flood is let go, not served until the idle limit.
    EXPECT_TRUE(e2e::pollUntil([&] { return holding.hasReported('H'); })) << holding.reports();
    EXPECT_TRUE(isPluginEventAnswered(port));
    span.lastAtLeast(kMeasuredSpanMs);
    span.print("holding flood");
  }

  CpuSpan span(pid);
  ConnectionFlood reconnecting(port, kReconnectingConnections, ConnectionFlood::Mode::Reconnect, user, 3 * kWaitMs);
  ASSERT_TRUE(reconnecting.waitConnected()) << reconnecting.reports();
  EXPECT_TRUE(isPluginEventAnswered(port));

  // The prompt editor, a tool window, asks the main window for its categories (and the common request
  // parameters) as it starts; the library word shows only when the categories came.
  ui_driver::UiDriverClient& ui = session.ui();
  ASSERT_TRUE(ui.type(QStringLiteral("promptInput"), QStringLiteral("cat")).ok);
  ASSERT_TRUE(session.tap(QStringLiteral("promptEditorButton"))) << session.why().toStdString();
  ui_driver::UiDriverClient editor;
  ASSERT_TRUE(session.connectToolWindow(50, editor)) << session.why().toStdString();
  EXPECT_TRUE(editor.waitFor(QStringLiteral("promptWordItem"), kWaitMs).ok) << editor.list().value.toStdString();
  EXPECT_EQ(editor.property(QStringLiteral("promptWordItem"), QStringLiteral("text")).value, QStringLiteral("smile"));
  EXPECT_TRUE(isPluginEventAnswered(port));

  span.lastAtLeast(kMeasuredSpanMs);
  const int made = reconnecting.stop();
  span.print("reconnecting flood");
  std::printf("the reconnecting flood made %d connections\n", made);
  EXPECT_TRUE(session.lumetra().running());
}

}  // namespace
