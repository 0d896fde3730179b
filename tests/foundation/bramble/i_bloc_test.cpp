/*
 * Tests bramble::IBloc through CounterBloc. Events passed to add are queued and handled later on
 * the Qt event loop by the handler registered with on<> for their class; a subclass reaches its
 * base's handler. A handler emits a cloned state through its Emitter, which replaces the state and
 * signals stateChanged. Coroutine handlers overlap while they await. close drops queued and later
 * events, cancels bus listeners and makes emitting do nothing, which handlers see through isDone.
 * A shared Journal records progress beyond the bloc's life, and Gate decides when waiting handlers
 * resume.
 */
#include <algorithm>
#include <memory>
#include <vector>

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QCoroSignal>

#include "foundation/base/async.h"
#include "foundation/base/plain_text_error.h"
#include "foundation/base/window_scope.h"
#include "foundation/bramble/i_bloc.h"
#include "foundation/log_wrapper/log_x.h"

namespace {
using bramble::Emitter;
using router_wrapper::RouteSettings;

// Lets a test decide when an awaiting handler goes on.
class Gate : public QObject {
  Q_OBJECT
 public:
  // Emitting opened resumes any handler suspended on it.
  void open() { emit opened(); }
 signals:
  void opened();
};

// Outlives the bloc, so handlers can report after their bloc died.
struct Journal {
  // Shared through shared_ptr, so coroutines that copied the pointer can still write after the
  // bloc is deleted.
  std::vector<QString> lines;
  bool has(const QString& line) const { return std::find(lines.begin(), lines.end(), line) != lines.end(); }
};

struct Tick : event_wrapper::BusEvent {
  static constexpr std::string_view kTypeName = "Tick";
};

// The example bloc: one event base, one state class, one handler per event class.
struct CounterEvent : bramble::IEvent {};
struct StepEvent : CounterEvent {
  // by defaults to 1, so StepEvent("c") adds one to the value.
  explicit StepEvent(QString tag, int by = 1) : tag(std::move(tag)), by(by) {}
  QString tag;
  int by;
};
// Registers no handler of its own and reaches the StepEvent handler, as the subclass test shows.
struct BigStepEvent : StepEvent {
  using StepEvent::StepEvent;
};
struct WaitEvent : CounterEvent {
  // The gate is held as a raw pointer, so it must outlive the handler's await.
  WaitEvent(Gate* gate, QString tag, int by = 1) : gate(gate), tag(std::move(tag)), by(by) {}
  Gate* gate;
  QString tag;
  int by;
};
struct SleepEvent : CounterEvent {
  SleepEvent(int ms, QString tag) : ms(ms), tag(std::move(tag)) {}
  int ms;
  QString tag;
};
struct FailEvent : CounterEvent {
  // PlainFailBloc's handler throws for any value. CounterBloc's handler throws before awaiting
  // only for beforeAwait; for any other value it throws after its delay.
  enum class When { plain, beforeAwait, afterAwait };
  explicit FailEvent(When when) : when(when) {}
  When when;
};
// Its handler emits a clone of the current state, so refresh yields a new object with equal
// contents.
struct CounterRefreshEvent : CounterEvent {};
// No handler is registered for it, so adding it logs an error and changes nothing.
struct UnhandledEvent : CounterEvent {};

class CounterState : public bramble::CloneableState<CounterState> {
 public:
  int value = 0;
};

class CounterBloc : public bramble::IBloc<CounterEvent, CounterState> {
 public:
  explicit CounterBloc(std::shared_ptr<Journal> journal)
      : IBloc(bramble::makeState<CounterState>(RouteSettings{"/counter", Json()})), journal_(std::move(journal)) {
    on<StepEvent>(&CounterBloc::_onStep);
    on<WaitEvent>(&CounterBloc::_onWait);
    on<SleepEvent>(&CounterBloc::_onSleep);
    on<FailEvent>(&CounterBloc::_onFail);
    on<CounterRefreshEvent>(
        [this](const CounterRefreshEvent&, Emitter<CounterState> emitter) { emitter(state()->clone()); });

    // Recorded, so close() cancels them.
    registerEvent<Tick>([this](const Tick&) {
      journal_->lines.push_back("tick-a");
      // The added step runs later, so "from-tick" is logged after "tick-b".
      add(StepEvent("from-tick"));
    });
    registerEvent<Tick>([this](const Tick&) { journal_->lines.push_back("tick-b"); });
  }

  void refresh() override { add(CounterRefreshEvent()); }
  // A second registration for StepEvent throws PlainTextError.
  void registerStepAgain() { on<StepEvent>(&CounterBloc::_onStep); }

 private:
  void _onStep(const StepEvent& event, Emitter<CounterState> emitter) {
    journal_->lines.push_back(event.tag);
    // Cloning instead of changing the state in place leaves the state already shown untouched.
    auto next = state()->clone();
    next->value += event.by;
    emitter(next);
  }

  // The coroutine pattern: copy what the rest of the handler needs before the first co_await,
  // then after every co_await ask the emitter whether the bloc is still there.
  QCoro::Task<void> _onWait(const WaitEvent& event, Emitter<CounterState> emitter) {
    // The handler copies the shared_ptr so the journal is still reachable after the bloc dies.
    auto journal = journal_;
    journal->lines.push_back(event.tag + ":start");
    co_await qCoro(event.gate, &Gate::opened);
    // After close, isDone is true and the tag ends ":done"; otherwise it ends ":end".
    journal->lines.push_back(event.tag + (emitter.isDone() ? ":done" : ":end"));
    if (emitter.isDone()) co_return;
    auto next = state()->clone();
    next->value += event.by;
    emitter(next);
  }

  QCoro::Task<void> _onSleep(const SleepEvent& event, Emitter<CounterState> emitter) {
    auto journal = journal_;
    // The clone is made before the await, because state() needs the bloc alive.
    auto next = state()->clone();
    next->value = 100;
    journal->lines.push_back(event.tag + ":start");
    co_await base::delay(event.ms);  // the page may close and delete the bloc meanwhile
    // `event` and `emitter` stay valid after the bloc died; `this` does not.
    journal->lines.push_back(event.tag + (emitter.isDone() ? ":done" : ":end"));
    emitter(next);  // harmless when the bloc is gone: a no-op
    if (emitter.isDone()) co_return;
    // This member is read only once the emitter has said the bloc is still there.
    journal_->lines.push_back(event.tag + ":emitted");
  }

  QCoro::Task<void> _onFail(const FailEvent& event, Emitter<CounterState> emitter) {
    // It throws before the first suspension, so the error comes while the handler is starting.
    if (event.when == FailEvent::When::beforeAwait) throw std::runtime_error("failed before awaiting");
    co_await base::delay(1);
    throw std::runtime_error("failed after awaiting");
  }

  std::shared_ptr<Journal> journal_;
};

// A bloc whose failing handler is a plain function.
class PlainFailBloc : public bramble::IBloc<CounterEvent, CounterState> {
 public:
  PlainFailBloc() : IBloc(std::make_shared<CounterState>()) {
    on<FailEvent>([](const FailEvent&, Emitter<CounterState>) { throw std::runtime_error("failed at once"); });
    on<StepEvent>([this](const StepEvent& event, Emitter<CounterState> emitter) {
      auto next = state()->clone();
      next->value += event.by;
      emitter(next);
    });
  }
  void refresh() override {}
};

// Runs the event loop for 5 ms so that queued events and short delays finish.
void drain() { base::runToCompletion(base::delay(5)); }

// Starts the bloc's queued events now, and nothing else: no timer gets a turn, so a handler that
// awaits base::delay is certainly still suspended when this returns.
void startQueuedEvents(QObject* bloc) { QCoreApplication::sendPostedEvents(bloc, QEvent::MetaCall); }

class IBlocTest : public ::testing::Test {
 protected:
  // Turns on console log storage so loggedError can search the error entries.
  IBlocTest() { log_wrapper::ConsoleStorage::shared().enabled = true; }

  static bool loggedError(const QString& part) {
    for (const auto& item : log_wrapper::ConsoleStorage::shared().logs()) {
      if (item.type == log_wrapper::LogItemType::error && item.message.contains(part)) return true;
    }
    return false;
  }

  // Kept current for each test, as constructing a WindowScope makes it current.
  base::WindowScope scope;
  std::shared_ptr<Journal> journal = std::make_shared<Journal>();
};
}  // namespace

TEST_F(IBlocTest, EmittingReplacesTheStateAndSignalsTheView) {
  CounterBloc bloc(journal);
  int changes = 0;
  QObject::connect(&bloc, &bramble::BlocBase::stateChanged, [&] { ++changes; });
  const auto first = bloc.state();
  EXPECT_EQ(first->settings->name, "/counter");

  bloc.add(StepEvent("step", 2));
  // Handlers run only when the event loop turns, never inside add itself.
  EXPECT_EQ(changes, 0);  // never inside add
  ASSERT_TRUE(base::processEventsUntil([&] { return changes == 1; }));
  EXPECT_EQ(bloc.state()->value, 2);
  EXPECT_EQ(first->value, 0);  // the drawn state is untouched

  const auto beforeRefresh = bloc.state();
  bloc.refresh();
  ASSERT_TRUE(base::processEventsUntil([&] { return changes == 2; }));
  // refresh emits a clone: a new pointer with the same value and settings.
  EXPECT_NE(bloc.state(), beforeRefresh);
  EXPECT_EQ(bloc.state()->value, 2);
  EXPECT_EQ(bloc.state()->settings->name, "/counter");
}

TEST_F(IBlocTest, HandlersStartInArrivalOrderAndOverlapWhileTheyAwait) {
  CounterBloc bloc(journal);
  Gate gateA, gateB;
  bloc.add(WaitEvent(&gateA, "a"));
  bloc.add(WaitEvent(&gateB, "b"));
  bloc.add(StepEvent("c"));
  EXPECT_TRUE(journal->lines.empty());

  // b and c run while a still awaits its gate.
  ASSERT_TRUE(base::processEventsUntil([&] { return journal->lines.size() == 3; }));
  // Handlers start in arrival order, and c finishes while a and b are still suspended.
  EXPECT_EQ(journal->lines, (std::vector<QString>{"a:start", "b:start", "c"}));

  gateB.open();
  ASSERT_TRUE(base::processEventsUntil([&] { return journal->has("b:end"); }));
  gateA.open();
  ASSERT_TRUE(base::processEventsUntil([&] { return journal->has("a:end"); }));
  // b ends first because its gate opened first. The value is 3 from three steps of 1.
  EXPECT_EQ(journal->lines, (std::vector<QString>{"a:start", "b:start", "c", "b:end", "a:end"}));
  EXPECT_EQ(bloc.state()->value, 3);
}

TEST_F(IBlocTest, HandlersMatchSubclassesAndMisregistrationIsReported) {
  CounterBloc bloc(journal);
  bloc.add(BigStepEvent("big", 5));
  bloc.add(UnhandledEvent());
  ASSERT_TRUE(base::processEventsUntil([&] { return journal->has("big"); }));
  drain();
  // BigStepEvent's 5 reaches the StepEvent handler, while UnhandledEvent only logs.
  EXPECT_EQ(bloc.state()->value, 5);
  EXPECT_TRUE(loggedError("no handler is registered"));
  EXPECT_THROW(bloc.registerStepAgain(), base::PlainTextError);
}

TEST_F(IBlocTest, CloseCancelsTheBlocsBusListeners) {
  CounterBloc bloc(journal);
  event_wrapper::sendEvent(Tick());
  ASSERT_TRUE(base::processEventsUntil([&] { return journal->has("from-tick"); }));
  EXPECT_EQ(journal->lines, (std::vector<QString>{"tick-a", "tick-b", "from-tick"}));

  journal->lines.clear();
  // This Tick is delivered after close, yet no listener runs because close has cancelled them.
  event_wrapper::sendEvent(Tick());  // queued before close, delivered after it
  bloc.close();
  event_wrapper::sendEvent(Tick());
  drain();
  EXPECT_TRUE(journal->lines.empty());
  EXPECT_TRUE(bloc.subscriptions().empty());
}

TEST_F(IBlocTest, EventsNotYetStartedAndEventsAddedAfterCloseAreDropped) {
  CounterBloc bloc(journal);
  // It is queued but not started before close, so it is dropped along with the late one.
  bloc.add(StepEvent("queued"));
  bloc.close();
  bloc.add(StepEvent("late"));
  drain();
  EXPECT_TRUE(bloc.isClosed());
  EXPECT_TRUE(journal->lines.empty());
  EXPECT_EQ(bloc.state()->value, 0);
}

TEST_F(IBlocTest, EmittingAfterCloseChangesNothing) {
  CounterBloc bloc(journal);
  Gate gate;
  bloc.add(WaitEvent(&gate, "a", 5));
  ASSERT_TRUE(base::processEventsUntil([&] { return journal->has("a:start"); }));

  int changes = 0;
  QObject::connect(&bloc, &bramble::BlocBase::stateChanged, [&] { ++changes; });
  const auto before = bloc.state();
  bloc.close();
  gate.open();
  ASSERT_TRUE(base::processEventsUntil([&] { return journal->has("a:done"); }));
  // The resumed handler sees isDone, so the state pointer is unchanged and no signal fires.
  EXPECT_EQ(bloc.state(), before);
  EXPECT_EQ(changes, 0);
}

TEST_F(IBlocTest, ABlocDeletedWhileAHandlerAwaitsIsNeverTouchedAgain) {
  auto* bloc = new CounterBloc(journal);
  bloc->add(SleepEvent(10, "sleep"));
  // The sleep handler starts now and stays suspended in its delay when the bloc is deleted.
  startQueuedEvents(bloc);
  ASSERT_EQ(journal->lines, (std::vector<QString>{"sleep:start"}));
  bloc->add(StepEvent("never"));  // its turn comes after the bloc is gone
  bloc->close();
  delete bloc;  // what a page does when its window goes away mid-request

  // ASan fails the test if the resumed handler reaches the freed bloc or its event.
  ASSERT_TRUE(base::processEventsUntil([&] { return journal->has("sleep:done"); }));
  drain();
  // The "never" step never ran, and ":emitted" is absent because isDone stopped the handler.
  EXPECT_EQ(journal->lines, (std::vector<QString>{"sleep:start", "sleep:done"}));
}

TEST_F(IBlocTest, ABlocDeletedWithoutCloseStopsItsHandlersAndListeners) {
  auto* bloc = new CounterBloc(journal);
  bloc->add(SleepEvent(10, "sleep"));
  startQueuedEvents(bloc);
  ASSERT_EQ(journal->lines, (std::vector<QString>{"sleep:start"}));
  event_wrapper::sendEvent(Tick());
  delete bloc;
  ASSERT_TRUE(base::processEventsUntil([&] { return journal->has("sleep:done"); }));
  drain();
  // Deleting without close still cancels the listeners, so the pending Tick reaches none of them.
  EXPECT_FALSE(journal->has("tick-a"));
}

TEST_F(IBlocTest, AFailingHandlerIsLoggedAndTheBlocGoesOn) {
  struct Case {
    const char* label;
    FailEvent::When when;
    QString message;
  };
  const Case cases[] = {
      {"coroutine, before its first await", FailEvent::When::beforeAwait, "failed before awaiting"},
      {"coroutine, after an await", FailEvent::When::afterAwait, "failed after awaiting"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    log_wrapper::ConsoleStorage::shared().clear();
    CounterBloc bloc(journal);
    bloc.add(FailEvent(c.when));
    bloc.add(StepEvent("after"));
    ASSERT_TRUE(base::processEventsUntil([&] { return loggedError(c.message); }));
    // The failing handler emitted nothing, and the following step of 1 still ran.
    EXPECT_EQ(bloc.state()->value, 1);
  }

  log_wrapper::ConsoleStorage::shared().clear();
  PlainFailBloc plain;
  plain.add(FailEvent(FailEvent::When::plain));
  plain.add(StepEvent("after"));
  // A plain handler that throws at once is logged the same way, and the next step still runs.
  ASSERT_TRUE(base::processEventsUntil([&] { return plain.state()->value == 1; }));
  EXPECT_TRUE(loggedError("failed at once"));
}

#include "i_bloc_test.moc"
