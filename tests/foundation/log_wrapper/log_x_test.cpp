/*
 * Tests LogX's level calls against the ConsoleStorage of the current window. A call is recorded
 * only while the store's enabled flag is on, and it is printed through Qt's message handler while
 * platform output is on. The capture handler collects printed messages through gPrinted. The
 * fixture's WindowScope makes a store current, and that store starts switched off. Further tests
 * cover entry order, local timestamps, change signals sent inside the call, separate stores for
 * nested window scopes, the background error sink, and logging with no window at all.
 */
#include <functional>
#include <vector>

#include <gtest/gtest.h>
#include <QDateTime>

#include "foundation/base/window_scope.h"
#include "foundation/log_wrapper/console.h"
#include "foundation/log_wrapper/log_x.h"

using log_wrapper::ConsoleStorage;
using log_wrapper::LogItemType;

namespace {

struct Printed {
  QtMsgType type;
  QString text;
};
// Points at the capture test's vector only while that test runs; while it is null, capture drops
// every message.
std::vector<Printed>* gPrinted = nullptr;

void capture(QtMsgType type, const QMessageLogContext&, const QString& text) {
  // Messages that arrive outside the capture test are ignored rather than appended.
  if (gPrinted) gPrinted->push_back({type, text});
}

class LogXTest : public ::testing::Test {
 protected:
  LogXTest() { LogX::setPlatformOutput(false); }
  // Platform output is a static switch, so it is turned off again and a test that turned it on
  // cannot leave it on.
  ~LogXTest() override { LogX::setPlatformOutput(false); }

  base::WindowScope scope;
  // Bound after scope is constructed, since scope is declared first, so this is the store of the
  // fixture's window.
  ConsoleStorage& store = ConsoleStorage::shared();
};

// One table row: the call to make, the text and level it should be stored with, and the Qt message
// type it should be printed as.
struct JoinCase {
  const char* name;
  std::function<void()> call;
  QString text;
  LogItemType level;
  QtMsgType printedAs;
};

}  // namespace

TEST_F(LogXTest, EachCallRecordsAndPrintsItsTextAtItsLevel) {
  const std::vector<JoinCase> cases = {
      {"error with tag", [] { LogX::e("boom", "[net]"); }, "[net]boom", LogItemType::error, QtCriticalMsg},
      {"error without tag", [] { LogX::e("boom"); }, "boom", LogItemType::error, QtCriticalMsg},
      {"info with tag", [] { LogX::i("GET /a", "NetX: "); }, "NetX: GET /a", LogItemType::info, QtInfoMsg},
      {"info without tag", [] { LogX::i("ready"); }, "ready", LogItemType::info, QtInfoMsg},
      {"warning", [] { LogX::w("careful"); }, "careful", LogItemType::warn, QtWarningMsg},
      {"debug", [] { LogX::d("trace"); }, "trace", LogItemType::debug, QtDebugMsg},
  };
  std::vector<Printed> printed;
  gPrinted = &printed;
  // Routes Qt's messages into printed; the previous handler is kept so it can be reinstalled after
  // the loop.
  const QtMessageHandler previous = qInstallMessageHandler(capture);
  LogX::setPlatformOutput(true);
  store.enabled = true;
  for (const JoinCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Both are cleared for each row, so each row must produce exactly one entry and one printed
    // message.
    store.clear();
    printed.clear();
    c.call();
    ASSERT_EQ(store.logs().size(), 1);
    EXPECT_EQ(store.logs().front().message, c.text);
    EXPECT_EQ(store.logs().front().type, c.level);
    ASSERT_EQ(printed.size(), 1u);
    EXPECT_EQ(printed.front().type, c.printedAs);
    EXPECT_EQ(printed.front().text, c.text);
  }
  qInstallMessageHandler(previous);
  gPrinted = nullptr;
}

TEST_F(LogXTest, SwitchedOffRecordsNothingAndSwitchingOnBringsNothingBack) {
  ASSERT_FALSE(store.enabled);  // off until start-up says otherwise
  LogX::e("e", "tag");
  LogX::i("i");
  LogX::w("w");
  LogX::d("d");
  EXPECT_TRUE(store.logs().isEmpty());

  // Switching the store on does not bring back calls made while it was off; only later calls are
  // kept.
  Console::logEnabled(true);
  EXPECT_TRUE(store.enabled);
  EXPECT_TRUE(store.logs().isEmpty());
  LogX::w("after");
  ASSERT_EQ(store.logs().size(), 1);
  EXPECT_EQ(store.logs().front().message, "after");

  Console::logEnabled(false);
  LogX::w("dropped");
  EXPECT_EQ(store.logs().size(), 1);
}

TEST_F(LogXTest, EntriesKeepOrderAndLocalTimeAndObserversSeeEachChangeAtOnce) {
  store.enabled = true;
  std::vector<qsizetype> seenSizes;
  // Records the log count at each logsChanged emission; the sizes 1, 2 and 0 show one signal per
  // append and one for clear.
  QObject::connect(&store, &ConsoleStorage::logsChanged, [&] { seenSizes.push_back(store.logs().size()); });

  const QDateTime before = QDateTime::currentDateTime();
  LogX::d("first");
  EXPECT_EQ(seenSizes, (std::vector<qsizetype>{1}));  // inside the call, not later
  LogX::e("second");
  const QDateTime after = QDateTime::currentDateTime();

  ASSERT_EQ(store.logs().size(), 2);
  EXPECT_EQ(store.logs()[0].message, "first");
  EXPECT_EQ(store.logs()[1].message, "second");
  for (const auto& item : store.logs()) {
    // Each timestamp is in local time and falls between before and after, so it is taken during
    // the call.
    EXPECT_EQ(item.time.timeSpec(), Qt::LocalTime);
    EXPECT_LE(before, item.time);
    EXPECT_LE(item.time, after);
  }

  store.clear();
  EXPECT_EQ(seenSizes, (std::vector<qsizetype>{1, 2, 0}));
  EXPECT_TRUE(store.logs().isEmpty());
}

TEST_F(LogXTest, EachWindowHasItsOwnStoreAndSwitch) {
  Console::logEnabled(true);
  LogX::i("main window");
  {
    // The nested scope makes its own store current, starting switched off; once the scope ends,
    // the outer store holds only its own entry.
    base::WindowScope tool(20);
    EXPECT_FALSE(ConsoleStorage::shared().enabled);
    LogX::i("dropped in the tool window");
    Console::logEnabled(true);
    LogX::i("tool window");
    ASSERT_EQ(ConsoleStorage::shared().logs().size(), 1);
    EXPECT_EQ(ConsoleStorage::shared().logs().front().message, "tool window");
  }
  ASSERT_EQ(store.logs().size(), 1);
  EXPECT_EQ(store.logs().front().message, "main window");
}

TEST_F(LogXTest, ErrorSinkRecordsBackgroundFailuresAsErrors) {
  store.enabled = true;
  // reportError goes to the installed sink; the sink is reset right after, so later errors are not
  // routed into this store.
  LogX::installAsErrorSink();
  base::reportError("task failed");
  base::setErrorSink(nullptr);
  ASSERT_EQ(store.logs().size(), 1);
  EXPECT_EQ(store.logs().front().message, "task failed");
  EXPECT_EQ(store.logs().front().type, LogItemType::error);
}

// Code that logs before main() has made its window, or from a destructor after it is gone, must
// not take the program down.
TEST(LogXWithoutWindow, LoggingNeverRaises) {
  // Outside any WindowScope there is no current store, yet every call must still return without
  // throwing.
  ASSERT_FALSE(base::WindowScope::hasCurrent());
  LogX::setPlatformOutput(false);
  EXPECT_NO_THROW(LogX::e("e", "tag"));
  EXPECT_NO_THROW(LogX::i("i"));
  EXPECT_NO_THROW(LogX::w("w"));
  EXPECT_NO_THROW(LogX::d("d"));
}
