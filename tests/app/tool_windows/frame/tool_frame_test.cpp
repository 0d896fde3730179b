// The page frame of the tool windows, on a small window built on it, inside a real tool-window client
// whose hub is driven by hand over a real local socket.
#include <memory>
#include <vector>

#include <gtest/gtest.h>
#include <QApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "app/event/global_events.h"
#include "app/l10n/i18n.h"
#include "app/multi_window/frame_codec.h"
#include "app/multi_window/multi_sub_window.h"
#include "app/multi_window/tool_window_client.h"
#include "app/platform/platform_manager.h"
#include "app/tool_windows/frame/drag_resize_frame.h"
#include "app/tool_windows/frame/tool_window_bloc.h"
#include "app/tool_windows/frame/tool_window_page.h"
#include "app/tool_windows/frame/tool_window_state.h"
#include "app/tool_windows/frame/tool_window_view.h"
#include "app/widgets/fonts/font_style.h"
#include "app/widgets/state_views/state_views.h"
#include "app/widgets/title_bar/tool_bar.h"
#include "foundation/base/async.h"
#include "foundation/services_wrapper/services_factory.h"
#include "foundation/storage_wrapper/sp.h"
#include "tests/app/widgets_support/widget_test_support.h"

namespace {

// The id this client registers under; the hub-side frames name it as the target, and change_lang
// and sub_window_focus act only when their windowId equals it as a number.
constexpr int kWindowId = 70;
constexpr int kWaitMs = 30000;

// The test window's events share this base; each concrete event carries a kTypeName string the
// bloc's event machinery can name it by.
struct FrameTestEvent : bramble::IEvent {};
struct FrameTestInitEvent : FrameTestEvent {
  static constexpr std::string_view kTypeName = "FrameTestInitEvent";
};
struct FrameTestRefreshEvent : FrameTestEvent {
  static constexpr std::string_view kTypeName = "FrameTestRefreshEvent";
};

// Adds nothing to the frame's state, so every field the frame reads (viewStat,
// isDragResizeEnabled) is the base's; clone() is what the handlers emit.
class FrameTestState : public bramble::CloneableState<FrameTestState, tool_frame::ToolWindowState> {};

// What the test window reports to the test. One window per test.
struct Probe {
  // While true, onInit keeps looping in 5 ms steps, so a test can look at the window after it
  // opened but before its first event finished.
  bool holdFirstEvent = false;
  bool firstEventFinished = false;
  // Bumped on each call to the view's render(), so a test can tell whether a resize, move or
  // refresh redrew the window.
  int renders = 0;
  // The method of every own-window message the bloc handled, in order; flushMessages waits for
  // this list to grow.
  std::vector<QString> ownMessages;
  // Handed to the view when it is built, so a test must set these before open() for them to take
  // effect.
  tool_frame::ToolWindowOptions options;
};
// A global because the page template builds the bloc and view itself and gives them no way to
// receive the test's probe; it points at probe_ from SetUp to TearDown and is null otherwise.
Probe* probe = nullptr;

class FrameTestBloc : public tool_frame::ToolWindowBloc<FrameTestEvent, FrameTestState> {
 public:
  // The state is built from the route settings; both handlers are registered here, so the init
  // event the page adds has a handler before it can arrive.
  explicit FrameTestBloc(const router_wrapper::RouteSettings& settings)
      : ToolWindowBloc(bramble::makeState<FrameTestState>(settings)) {
    on<FrameTestInitEvent>(&FrameTestBloc::onInit);
    // Emits a clone of the unchanged state, which makes the view render again without any field
    // changing.
    on<FrameTestRefreshEvent>(
        [this](const FrameTestRefreshEvent&, bramble::Emitter<FrameTestState> emitter) { emitter(state()->clone()); });
  }
  // Goes through the event queue rather than emitting at once, so a refresh runs in order with any
  // init still under way.
  void refresh() override { add(FrameTestRefreshEvent{}); }

 protected:
  // Records the method only; the frame's base decides which messages count as this window's own
  // before calling here.
  void handleOwnWindowEvent(const multi_window::OnMultiWindowEvent& event) override {
    probe->ownMessages.push_back(event.method);
  }

 private:
  // Holds while the probe asks it to, then reads whether the platform drag-resizes, marks the
  // state INITED and emits it; emitter.isDone() is checked after each await so a bloc closed
  // meanwhile ends the coroutine without touching the state.
  QCoro::Task<void> onInit(const FrameTestInitEvent&, bramble::Emitter<FrameTestState> emitter) {
    while (probe->holdFirstEvent) {
      co_await base::delay(5);
      if (emitter.isDone()) co_return;
    }
    // This await is a second place the bloc may close, hence the check on the next line before the
    // state is written.
    const bool dragResize = co_await tool_frame::dragResizeEnabled();
    if (emitter.isDone()) co_return;
    state()->isDragResizeEnabled = dragResize;
    state()->viewStat = bramble::ViewStat::INITED;
    probe->firstEventFinished = true;
    emitter(state()->clone());
  }
};

// A window whose body is one text label; the frame around it (title bar, resize border) comes from
// the base and the options in the probe.
class FrameTestView : public tool_frame::ToolWindowViewOf<FrameTestBloc> {
 public:
  FrameTestView(std::shared_ptr<multi_window::WindowController> controller, FrameTestBloc* bloc)
      : ToolWindowViewOf(std::move(controller), bloc, probe->options) {
    // The label starts empty and gets its text only from render(), so its text shows whether a
    // render ran in the current language.
    label_ = new widgets::TextView(QString(), widgets::Font_Regular_400(Qt::black, 14));
    label_->setObjectName(QStringLiteral("frameTestLabel"));
    setBody(label_);
  }
  widgets::TextView* label() const { return label_; }

 protected:
  // Uses the current language for the label, so a change_lang that switches the language shows up
  // as a different label text after the redraw.
  void render() override {
    ++probe->renders;
    label_->setText(I18N::text(LangKey::advanced));
  }

 private:
  widgets::TextView* label_;
};

using FrameTestPage = tool_frame::ToolWindowPage<FrameTestBloc, FrameTestView, FrameTestInitEvent>;

// Counts the bus events of one type that reach the window.
template <class E>
class Seen {
 public:
  // Subscribes for the object's whole life; the destructor cancels it, so the bus stops calling a
  // lambda that holds this pointer once the counter goes away.
  Seen() : subscription_(event_wrapper::registerGlobalEvent<E>([this](const E&) { ++count; })) {}
  ~Seen() { subscription_.cancel(); }
  int count = 0;

 private:
  event_wrapper::Subscription subscription_;
};

class ToolFrameTest : public widgets_test::WidgetTest {
 protected:
  // The order matters: storage and services are registered before the client starts, the local
  // server listens before the client connects to it, and hubSide_ is taken only once the
  // connection is pending, so every test starts with a live socket to play the hub on.
  void SetUp() override {
    WidgetTest::SetUp();
    probe = &probe_;
    probe_.options.title = [] { return I18N::text(LangKey::engine_list); };
    ASSERT_TRUE(dir_.isValid());
    // Storage is initialised before its service is registered, and the registration hands out a
    // fresh wrapper over it to each caller.
    base::runToCompletion(storage_wrapper::SP::init(QStringLiteral("tool-frame")));
    services_factory::register_<storage_wrapper::SP>([] { return std::make_shared<storage_wrapper::SP>(); });
    // The first registration of a service wins: one platform per test.
    auto manager = std::make_shared<platform::PlatformManager>(platformOs());
    // Every lookup of the platform service gets this same manager, built for the OS the fixture or
    // its subclass names.
    services_factory::register_<platform::PlatformManager>([manager] { return manager; });
    // The server name lies inside the temporary directory, so parallel test runs do not share a
    // socket.
    ASSERT_TRUE(server_.listen(dir_.path() + QStringLiteral("/hub")));
    // The window's link to the hub: window id 70 connecting to the server just started.
    client_ = std::make_shared<multi_window::ToolWindowClient>(kWindowId, server_.fullServerName(), QString());
    services_factory::registerInstance<multi_window::MultiWindowService>(client_);
    client_->start();
    // The client connects asynchronously after start(), so the test waits until the connection
    // shows on the server side.
    ASSERT_TRUE(base::processEventsUntil([&] { return server_.hasPendingConnections(); }, kWaitMs));
    hubSide_ = server_.nextPendingConnection();
  }
  // The shell, and the page with its bloc and view inside it, are destroyed while probe still
  // points at probe_, since that code reads probe.
  void TearDown() override {
    shell_.reset();
    probe = nullptr;
    WidgetTest::TearDown();
  }

  // The desktops here cannot drag-resize a frameless window.
  virtual OsKind platformOs() const { return OsKind::linux; }

  // Builds the window as the tool window's start-up does: the page with the window's own controller,
  // inside the shell the controller acts on.
  void open() {
    // The page takes the controller the client holds for this window id, so the window's
    // operations go through the same client the test's hub socket talks to.
    auto* page = new FrameTestPage(client_->windowController(kWindowId), router_wrapper::RouteSettings{});
    page_ = page;
    // The shell owns the page; attachWindow then links it to the client, which lets a focus call
    // bring this shell forward.
    shell_ = std::make_unique<multi_window::_MultiSubWindow>(page);
    client_->attachWindow(shell_.get());
    shell_->resize(360, 240);
    shell_->show();
    // Waiting for exposure makes sure the window is on screen before any focus or resize test acts
    // on it.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(shell_.get()));
  }
  void openAndWaitForFirstEvent() {
    open();
    // Waits for onInit to finish, then gives queued events 50 ms more to run, so redraws triggered
    // by the first state are done before the test starts counting.
    ASSERT_TRUE(base::processEventsUntil([] { return probe->firstEventFinished; }, kWaitMs));
    base::processEventsUntil([] { return false; }, 50);
  }

  // A call of the main window on this one, as the hub forwards it.
  void sendCall(const char* method, const Json& arguments) {
    // Framed exactly as the hub forwards a call from the main window: type "call", from 0, with
    // the method and arguments given.
    hubSide_->write(
        multi_window::encodeFrame(Json{{"type", "call"}, {"from", 0}, {"method", method}, {"arguments", arguments}}));
    hubSide_->flush();
  }
  // Sends a message of the window's own after the others and waits until the bloc has acted on it, so
  // every earlier message has been delivered by then.
  void flushMessages() {
    // Calls on one socket arrive in order, so once this "probe" message has reached the bloc's
    // own-message handler, every call sent before it has been delivered too.
    const size_t before = probe_.ownMessages.size();
    sendCall("probe", Json{{"windowId", kWindowId}});
    ASSERT_TRUE(base::processEventsUntil([&] { return probe_.ownMessages.size() > before; }, kWaitMs));
    base::processEventsUntil([] { return false; }, 50);
  }

  // The methods of the calls this window has sent to the main window so far.
  std::vector<std::string> callsToMain() {
    // readAll drains what the socket holds; the reader keeps any partial frame for the next call,
    // and mainCalls_ keeps earlier finds, so the result is every call sent so far.
    reader_.append(hubSide_->readAll());
    Json message;
    QString error;
    while (reader_.next(message, error) == multi_window::FrameReader::Status::frame) {
      // Only calls addressed to window 0 (the main window) are kept; other frames the window
      // writes are read and dropped.
      if (message.value("type", "") == "call" && message.value("to", -1) == 0) {
        mainCalls_.push_back(message.value("method", ""));
      }
    }
    return mainCalls_;
  }
  // Counts one method among all calls read so far, reading any new frames first.
  long countToMain(const std::string& method) {
    const auto calls = callsToMain();
    return std::count(calls.begin(), calls.end(), method);
  }

  FrameTestView* view() const { return page_->view(); }

  Probe probe_;
  QTemporaryDir dir_;
  QLocalServer server_;
  std::shared_ptr<multi_window::ToolWindowClient> client_;
  QLocalSocket* hubSide_ = nullptr;
  multi_window::FrameReader reader_;
  std::vector<std::string> mainCalls_;
  FrameTestPage* page_ = nullptr;
  std::unique_ptr<multi_window::_MultiSubWindow> shell_;
};

}  // namespace

// With the first event held, the disable_main_control call must already have reached the main
// window exactly once while the page still shows LOADING.
TEST_F(ToolFrameTest, OpeningTellsTheMainWindowOnceBeforeTheFirstEventFinishes) {
  probe_.holdFirstEvent = true;
  open();
  ASSERT_TRUE(base::processEventsUntil([&] { return countToMain("disable_main_control") == 1; }, kWaitMs));
  EXPECT_FALSE(probe_.firstEventFinished);
  EXPECT_EQ(view()->pageWrapper()->viewStat(), bramble::ViewStat::LOADING);
  // Start-up leaves the news to the frame only for a page built on it.
  EXPECT_TRUE(tool_frame::hasToolWindowFrame(page_));
  // A plain widget has no frame, so start-up must send its own news for it.
  QWidget plainPage;
  EXPECT_FALSE(tool_frame::hasToolWindowFrame(&plainPage));

  // Releasing the hold lets onInit finish; the later refresh and change_lang must not send
  // disable_main_control again.
  probe_.holdFirstEvent = false;
  ASSERT_TRUE(base::processEventsUntil([&] { return probe_.firstEventFinished; }, kWaitMs));
  // Redraws, language changes and focus do not tell it again.
  view()->refresh();
  sendCall("change_lang", Json{{"windowId", kWindowId}, {"lang", "en_US"}});
  // The flush makes sure change_lang has been handled before the count is read.
  flushMessages();
  EXPECT_EQ(view()->pageWrapper()->viewStat(), bramble::ViewStat::INITED);
  EXPECT_EQ(countToMain("disable_main_control"), 1);
}

// Each ignored case is followed by a flush, so the checks run after the message has been handled,
// not before it arrived.
TEST_F(ToolFrameTest, ChangeLangActsOnlyOnItsOwnWindowAndStoresNothing) {
  openAndWaitForFirstEvent();
  const QString zhTitle = view()->titleBar()->title->text();
  const QString zhBody = view()->label()->text();
  ASSERT_EQ(zhTitle, I18N::text(LangKey::engine_list));

  struct Case {
    const char* what;
    Json arguments;
  };
  // Each entry differs from a valid call in one way: the window id is another one, missing, or
  // text, or the arguments are a JSON text or null.
  const Case ignored[] = {
      {"another window's id", Json{{"windowId", 20}, {"lang", "en_US"}}},
      {"no window id", Json{{"lang", "en_US"}}},
      {"a window id that is text", Json{{"windowId", "70"}, {"lang", "en_US"}}},
      {"arguments that are a JSON text", Json("{\"windowId\":70,\"lang\":\"en_US\"}")},
      {"no arguments", Json(nullptr)},
  };
  for (const Case& c : ignored) {
    sendCall("change_lang", c.arguments);
    flushMessages();
    // The language stays Chinese and the title unchanged after each of these messages.
    EXPECT_EQ(I18N::currentLang(), Lang::zh_CN) << c.what;
    EXPECT_EQ(view()->titleBar()->title->text(), zhTitle) << c.what;
  }

  // The valid call switches the language; its effect is awaited through the title text changing.
  sendCall("change_lang", Json{{"windowId", kWindowId}, {"lang", "en_US"}});
  ASSERT_TRUE(base::processEventsUntil([&] { return view()->titleBar()->title->text() != zhTitle; }, kWaitMs));
  EXPECT_EQ(I18N::currentLang(), Lang::en_US);
  EXPECT_EQ(view()->titleBar()->title->text(), I18N::text(LangKey::engine_list));
  EXPECT_NE(view()->label()->text(), zhBody);
  // SP holds no "lang" entry, so the window's language change was not written to storage.
  EXPECT_EQ(services_factory::of<storage_wrapper::SP>().get<QString>(QStringLiteral("lang")), std::optional<QString>())
      << "a tool window follows the main window's language without storing it";
}

// With refreshEnginesOnFocus set, gaining focus must also send a RefreshEngineListEvent on the
// bus.
TEST_F(ToolFrameTest, SubWindowFocusBringsItsOwnWindowForward) {
  probe_.options.refreshEnginesOnFocus = true;
  openAndWaitForFirstEvent();
  // Another window takes activation first, so it can be seen whether the shell becomes active
  // afterwards.
  QWidget other;
  other.resize(100, 100);
  other.show();
  other.activateWindow();
  ASSERT_TRUE(base::processEventsUntil([&] { return QApplication::activeWindow() == &other; }, kWaitMs));
  const long focusCallsBefore = countToMain("multi_window_onfocus");

  // A focus call naming window 20 leaves the other window active.
  sendCall("sub_window_focus", Json{{"windowId", 20}});
  flushMessages();
  EXPECT_EQ(QApplication::activeWindow(), &other);

  // The counter is created before this window's own focus call, so it sees exactly the refresh
  // that call triggers.
  Seen<RefreshEngineListEvent> engineRefreshes;
  sendCall("sub_window_focus", Json{{"windowId", kWindowId}});
  ASSERT_TRUE(base::processEventsUntil([&] { return QApplication::activeWindow() == shell_.get(); }, kWaitMs));
  // Gaining the focus tells the main window, after this window's own engine refresh.
  ASSERT_TRUE(
      base::processEventsUntil([&] { return countToMain("multi_window_onfocus") == focusCallsBefore + 1; }, kWaitMs));
  EXPECT_EQ(engineRefreshes.count, 1);
}

// Drag-resizing is available on macOS and recent Windows only.
class ToolFrameResizeTest : public ToolFrameTest, public ::testing::WithParamInterface<bool> {
 protected:
  // true runs the fixture as macOS, where the frame drag-resizes; false as Linux, where it does
  // not.
  OsKind platformOs() const override { return GetParam() ? OsKind::mac : OsKind::linux; }
};

TEST_P(ToolFrameResizeTest, ResizeBorderAndResizeNewsOnlyWhereThePlatformDragResizes) {
  const bool dragResize = GetParam();
  openAndWaitForFirstEvent();

  tool_frame::DragResizeFrame* frame = view()->resizeFrame();
  // The resize frame exists exactly when the platform drag-resizes.
  ASSERT_EQ(frame != nullptr, dragResize);
  if (frame) {
    EXPECT_EQ(frame->child(), view()->pageWrapper());
    EXPECT_EQ(frame->edgeWidth(), 8);
    ASSERT_EQ(frame->grips().size(), 8u);
    // Grip 0 is the top edge between the corners: for a frame 360 wide it spans x 8 to 352, 8
    // high; grip 7 is the 8×8 bottom-right corner.
    EXPECT_EQ(frame->grips()[0]->geometry(), QRect(8, 0, frame->width() - 16, 8));
    EXPECT_EQ(frame->grips()[7]->geometry(), QRect(frame->width() - 8, frame->height() - 8, 8, 8));
    EXPECT_EQ(frame->grips()[3]->cursor().shape(), Qt::SizeHorCursor);
    // The resize cursors belong to the grips only; the page inside keeps the arrow.
    EXPECT_EQ(view()->pageWrapper()->cursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(frame->contentsMargins(), QMargins());
  } else {
    EXPECT_EQ(view()->findChild<tool_frame::DragResizeFrame*>(), nullptr);
  }

  // Counts the resize news the window sends on the bus from here on.
  Seen<WindowResizedEvent> resized;
  const int rendersBefore = probe_.renders;
  shell_->resize(420, 300);
  shell_->move(shell_->pos() + QPoint(30, 20));
  // Where the frame drag-resizes, the resize gives one WindowResizedEvent and at least two
  // renders: one for the move and one for the resize news.
  if (dragResize) {
    ASSERT_TRUE(base::processEventsUntil([&] { return resized.count == 1; }, kWaitMs));
    // The move redraws, and so does the resize news (through the bloc's base).
    ASSERT_TRUE(base::processEventsUntil([&] { return probe_.renders >= rendersBefore + 2; }, kWaitMs));
  } else {
    // Nothing is expected, so the test waits a fixed 400 ms and then checks that no news and no
    // render came.
    base::processEventsUntil([] { return false; }, 400);
    EXPECT_EQ(resized.count, 0);
    EXPECT_EQ(probe_.renders, rendersBefore);
  }
}

// Names the two instances DragResize and NoDragResize instead of numbering them.
INSTANTIATE_TEST_SUITE_P(Platforms, ToolFrameResizeTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? std::string("DragResize") : std::string("NoDragResize");
                         });

TEST_F(ToolFrameTest, TheCloseIconAwaitsTheWindowsCallbackBeforeClosing) {
  // Static so the capture-less callback can set it; it is reset here because a static outlives the
  // test.
  static bool saved = false;
  saved = false;
  // The callback sets saved only after a 200 ms delay, so the window closing before then would
  // show in the checks below.
  probe_.options.beforeClose = []() -> QCoro::Task<void> {
    co_await base::delay(200);
    saved = true;
  };
  openAndWaitForFirstEvent();
  QSignalSpy closed(shell_.get(), &multi_window::_MultiSubWindow::closed);
  bool savedWhenClosed = false;
  // Records what saved was at the moment the closed signal fired.
  QObject::connect(shell_.get(), &multi_window::_MultiSubWindow::closed, [&] { savedWhenClosed = saved; });

  widgets_test::tap(view()->titleBar()->closeIcon);
  // 50 ms in, the callback is still in its delay, so the window must not have closed yet.
  base::processEventsUntil([] { return false; }, 50);
  EXPECT_EQ(closed.count(), 0) << "closed before the callback finished";
  ASSERT_TRUE(base::processEventsUntil([&] { return closed.count() == 1; }, kWaitMs));
  EXPECT_TRUE(savedWhenClosed);
}
