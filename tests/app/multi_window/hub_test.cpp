// The hub against hand-driven peers on real local sockets: registration rules, routing and stamping,
// queueing for windows that have not registered, and bad frames.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

#include <gtest/gtest.h>
#include <QFile>
#include <QtEndian>

#include "app/multi_window/frame_codec.h"
#include "app/multi_window/launch_multi_window.h"
#include "app/multi_window/multi_window_tools.h"
#include "app/multi_window/tool_window_client.h"
#include "app/multi_window/window_message_handler.h"
#include "foundation/services_wrapper/services_factory.h"
#include "tests/app/multi_window/test_support.h"

using multi_window::EnumWindow;
using multi_window::OpenResult;
using namespace multi_window_test;

namespace {

// Starts and exits at once without ever registering: lets a test play the window's part itself.
const QString kNoRegisterProgram = QStringLiteral("/bin/true");

// A sizing hook that hands back the design size unchanged and ignores its flag. Installed as the
// launch sizing, it makes the setFrame and size operations carry the design numbers as they stand,
// 580.8 by 392.8.
QCoro::Task<QSizeF> sameSize(QSizeF designSize, bool) { co_return designSize; }

// Builds a call in the shape a peer sends. The arguments default to JSON null, so a call made
// without them carries an explicit null, as the routing test checks.
Json callTo(int to, const char* method, Json arguments = nullptr) {
  return Json{{"type", "call"}, {"to", to}, {"method", method}, {"arguments", std::move(arguments)}};
}

}  // namespace

// Pins the hub's defaults. The unregistered frame cap of 4 KiB is why a registration carrying a
// 5,000-character token is refused. The member cap of 256 is why a start text with 300 keys fails.
TEST(HubOptionsTest, TheRealLimits) {
  const multi_window::HubOptions options;
  EXPECT_EQ(options.registrationTimeoutMs, 30000);
  EXPECT_EQ(options.registrationGraceMs, 5000);
  EXPECT_EQ(options.maxUnregisteredConnections, 16);
  EXPECT_EQ(options.spareHandTimeoutMs, 1000);
  EXPECT_EQ(multi_window::kMaxUnregisteredFrameBytes, 4 * 1024);
  EXPECT_EQ(multi_window::kMaxObjectMembers, 256);
}

using HubRegistrationTest = HubTest;

TEST_F(HubRegistrationTest, RefusesIdsThatNoToolWindowMayHave) {
  const struct {
    const char* name;
    Json message;
  } cases[] = {
      {"the main window's id", Json{{"type", "register"}, {"windowId", 0}}},
      {"an id of no window", Json{{"type", "register"}, {"windowId", 15}}},
      {"a negative id", Json{{"type", "register"}, {"windowId", -1}}},
  };
  // Each case gets a fresh peer, so one refusal's disconnect cannot stand in for the next case's.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RawPeer peer(hubName());
    peer.send(c.message);
    const Json answer = peer.nextFrame();
    EXPECT_EQ(answer.value("type", ""), "refused") << answer.dump();
    EXPECT_TRUE(peer.waitDisconnected());
  }
  // A refused registration leaves no id behind, even briefly.
  EXPECT_TRUE(hub_->subWindowIds().isEmpty());
}

TEST_F(HubRegistrationTest, OnlyAProcessTheHubStartedMayRegisterAndItsTokenServesOnce) {
  BusRecorder main;
  const struct {
    const char* name;
    Json message;
  } strangers[] = {
      {"no token", Json{{"type", "register"}, {"windowId", 70}}},
      {"an empty token", Json{{"type", "register"}, {"windowId", 70}, {"token", ""}}},
      {"a made-up token", Json{{"type", "register"}, {"windowId", 70}, {"token", std::string(64, 'a')}}},
  };
  // Each stranger sends only the registration frame. The hub must answer "refused" and then close
  // the connection, not merely ignore the peer.
  for (const auto& c : strangers) {
    SCOPED_TRACE(c.name);
    RawPeer peer(hubName());
    peer.send(c.message);
    EXPECT_EQ(peer.nextFrame().value("type", ""), "refused");
    EXPECT_TRUE(peer.waitDisconnected());
  }
  // Checks that a refused register for 70 did not leave 70 listed as open.
  EXPECT_FALSE(hub_->isShowing(70)) << "a window the hub never started";

  // Another window's token, or one of a window started for another id, is no key either.
  const QString forTen = token(10);
  // A token taken for id 10 is presented for id 70. The hub binds a token to the id it was made
  // for.
  RawPeer wrongId(hubName());
  EXPECT_EQ(wrongId.registerAs(70, forTen).value("type", ""), "refused");

  // Taken once, so the very same text can be presented again after the window has gone.
  const QString forSeventy = token(70);
  {
    // The peer lives only inside this block. Leaving it closes the connection, and that close is
    // what ends window 70.
    RawPeer window(hubName());
    ASSERT_EQ(window.registerAs(70, forSeventy).value("type", ""), "registered");
    window.send(callTo(0, "disable_main_control"));
    // The call reaching the main bus proves the registration is live before the peer is dropped.
    ASSERT_NE(main.waitFor(QStringLiteral("disable_main_control")), nullptr);
  }
  // Waits for the hub to notice the close before the replay. Otherwise the replay could be refused
  // as a second live window rather than for a spent token.
  ASSERT_TRUE(base::processEventsUntil([&] { return !hub_->isShowing(70); }, kWaitMs));
  RawPeer replay(hubName());
  EXPECT_EQ(replay.registerAs(70, forSeventy).value("type", ""), "refused") << "a token is spent once used";
}

TEST_F(HubRegistrationTest, ATokenServesOnlyTheProcessItWasHandedTo) {
  // Handed to another process (the system's first, which never connects here): this one read it.
  const QString stolen = multi_window::MultiWindowHubTestAccess::mintRegistrationToken(*hub_, 70, 1);
  RawPeer thief(hubName());
  EXPECT_EQ(thief.registerAs(70, stolen).value("type", ""), "refused");
  EXPECT_TRUE(thief.waitDisconnected());

  // The same id's token handed to this process still serves it.
  RawPeer window(hubName());
  // A fresh token for the same id succeeds here, which shows the refusal came from the process
  // binding and not from id 70.
  EXPECT_EQ(window.registerAs(70, token(70)).value("type", ""), "registered");
}

// Tokens come only from starting a window: nothing public mints one.
template <class Hub>
concept MintsTokensInPublic = requires(Hub& hub) {
  // Either member call compiles only if it is public: an access failure inside a
  // requires-expression makes it false rather than an error.
  hub.mintRegistrationToken(70);
}
|| requires(Hub& hub) { hub.issueToken(70, qint64(1)); };
// Fails the build if either minting call becomes reachable from outside the hub.
static_assert(!MintsTokensInPublic<multi_window::MultiWindowHub>);

// First phase: three unregistered connections fill the cap, and a long grace keeps them alive.
// Second phase: a short grace drops the silent peer and keeps the registered one.
TEST_F(HubRegistrationTest, SurplusConnectionsAreClosedAndSilentOnesDroppedAfterTheGracePeriod) {
  // The started program exits at once, so no launch in this test ever registers on its own.
  auto options = hubOptions(kNoRegisterProgram);
  options.maxUnregisteredConnections = 3;
  options.registrationGraceMs = 60000;
  makeHub(options);
  std::vector<std::unique_ptr<RawPeer>> silent;
  for (int i = 0; i < 3; ++i) silent.push_back(std::make_unique<RawPeer>(hubName()));
  // Lets the hub accept and count all three silent peers before the fourth connects. Without this,
  // the surplus peer might be accepted in the place of one of them.
  settle();
  RawPeer surplus(hubName());
  EXPECT_TRUE(surplus.waitDisconnected());
  for (const auto& peer : silent) EXPECT_TRUE(peer->isConnected());
  // A window that registers is no longer waiting and makes room.
  ASSERT_EQ(silent[0]->registerAs(50, token(50)).value("type", ""), "registered");
  RawPeer next(hubName());
  // Gives the hub time to close the new peer if the cap were still full. Being still connected
  // afterwards shows that registering freed a place.
  settle();
  EXPECT_TRUE(next.isConnected());

  options.registrationGraceMs = 1000;
  // A new hub from the changed options, with a one-second grace.
  makeHub(options);
  RawPeer quiet(hubName());
  RawPeer prompt(hubName());
  ASSERT_EQ(prompt.registerAs(30, token(30)).value("type", ""), "registered");
  EXPECT_TRUE(quiet.waitDisconnected());
  // 1,500 ms is past the 1,000 ms grace, so the registered peer has outlived any deadline an
  // unregistered one would face.
  base::runToCompletion(base::delay(1500));
  EXPECT_TRUE(prompt.isConnected()) << "a registered window has no deadline";
}

TEST_F(HubRegistrationTest, RefusesASecondLiveWindowWithTheSameId) {
  RawPeer first(hubName());
  ASSERT_EQ(first.registerAs(40, token(40)).value("type", ""), "registered");
  RawPeer second(hubName());
  // The second peer holds a valid token for 40, yet is refused because 40 is already live.
  EXPECT_EQ(second.registerAs(40, token(40)).value("type", ""), "refused");
  EXPECT_TRUE(second.waitDisconnected());

  // The first one is untouched and still reachable.
  hub_->invokeMethod(40, QStringLiteral("ping"));
  const Json call = first.nextFrameOfType("call");
  EXPECT_EQ(call.value("method", ""), "ping");
  EXPECT_EQ(hub_->subWindowIds(), QList<int>{40});
}

TEST_F(HubRegistrationTest, AClosedWindowFreesItsId) {
  int closed = 0;
  // Records the id the hub reports as closed. The wait below keys on it being 30.
  QObject::connect(hub_.get(), &multi_window::MultiWindowHub::windowClosed, [&](int id) { closed = id; });
  {
    RawPeer peer(hubName());
    ASSERT_EQ(peer.registerAs(30, token(30)).value("type", ""), "registered");
    EXPECT_TRUE(hub_->isShowing(30));
  }
  // The peer went out of scope above, so its disconnect is what makes the hub emit windowClosed.
  ASSERT_TRUE(base::processEventsUntil([&] { return closed == 30; }, kWaitMs));
  EXPECT_FALSE(hub_->isShowing(30));
  RawPeer again(hubName());
  // A new token for 30 registers, so the closed window's id was released.
  EXPECT_EQ(again.registerAs(30, token(30)).value("type", ""), "registered");
}

using HubRoutingTest = HubTest;

TEST_F(HubRoutingTest, TheHubStampsTheSenderWhateverTheMessageClaims) {
  BusRecorder main;
  RawPeer window(hubName());
  ASSERT_EQ(window.registerAs(40, token(40)).value("type", ""), "registered");

  // The windowId inside the arguments is the message's own data, and must pass through untouched.
  // Only the top-level sender fields are replaced.
  Json spoofed = callTo(0, "refresh_main", Json{{"windowId", 10}});
  spoofed["from"] = 10;
  spoofed["fromWindowId"] = 0;
  window.send(spoofed);

  const auto* event = main.waitFor(QStringLiteral("refresh_main"));
  ASSERT_NE(event, nullptr);
  // The hub overwrites both forged sender fields with the id the connection registered as.
  EXPECT_EQ(event->fromWindowId, 40);
  EXPECT_EQ(event->arguments, (Json{{"windowId", 10}}));
}

TEST_F(HubRoutingTest, CallsBetweenToolWindowsCarryTheirArgumentsAsSent) {
  RawPeer engineList(hubName());
  RawPeer advanced(hubName());
  ASSERT_EQ(engineList.registerAs(10, token(10)).value("type", ""), "registered");
  ASSERT_EQ(advanced.registerAs(20, token(20)).value("type", ""), "registered");

  engineList.send(callTo(20, "advanced_changed", Json{{"windowId", 20}}));
  engineList.send(callTo(20, "refresh_prompt", "{\"promptArr\":[],\"negativePromptArr\":[]}"));
  engineList.send(callTo(20, "refresh_main"));

  const Json a = advanced.nextFrameOfType("call");
  // Exact equality shows the forwarded frame gains "from" and loses "to". Nothing else is added.
  EXPECT_EQ(a,
            (Json{{"type", "call"}, {"from", 10}, {"method", "advanced_changed"}, {"arguments", {{"windowId", 20}}}}));
  const Json b = advanced.nextFrameOfType("call");
  // A text argument arrives as the same text, not parsed into an object.
  EXPECT_EQ(b.at("arguments"), "{\"promptArr\":[],\"negativePromptArr\":[]}");
  const Json c = advanced.nextFrameOfType("call");
  EXPECT_TRUE(c.at("arguments").is_null());
}

TEST_F(HubRoutingTest, ACallToAWindowThatIsNotOpenGoesNowhereAndHurtsNobody) {
  BusRecorder main;
  RawPeer window(hubName());
  ASSERT_EQ(window.registerAs(10, token(10)).value("type", ""), "registered");
  // Window 60 is not open, and 1234 is no window at all. Both calls are dropped without any answer
  // to the sender.
  window.send(callTo(60, "refresh_prompt", "{}"));
  window.send(callTo(1234, "whatever"));
  // This call is read after the two dropped ones. Its arrival shows the hub kept reading the
  // connection.
  window.send(callTo(0, "after"));
  ASSERT_NE(main.waitFor(QStringLiteral("after")), nullptr);
  EXPECT_TRUE(window.isConnected());
}

TEST_F(HubRoutingTest, PartialWritesAndSeveralFramesInOneWriteAreBothRead) {
  BusRecorder main;
  RawPeer window(hubName());
  ASSERT_EQ(window.registerAs(50, token(50)).value("type", ""), "registered");
  const QByteArray stream = multi_window::encodeFrame(callTo(0, "one")) + multi_window::encodeFrame(callTo(0, "two"));
  // Five-byte pieces, with the event loop run between them, make the hub see the length prefix and
  // the bodies split across many reads.
  for (qsizetype at = 0; at < stream.size(); at += 5) {
    window.sendBytes(stream.mid(at, 5));
    settle();
  }
  // Two whole frames in one write check the opposite case: one read holding more than one frame.
  window.sendBytes(multi_window::encodeFrame(callTo(0, "three")) + multi_window::encodeFrame(callTo(0, "four")));
  ASSERT_NE(main.waitFor(QStringLiteral("four")), nullptr);
  std::vector<QString> methods;
  for (const auto& e : main.events()) methods.push_back(e.method);
  EXPECT_EQ(methods, (std::vector<QString>{"one", "two", "three", "four"}));
}

TEST_F(HubRoutingTest, ARegisteredWindowMaySendFramesFarBiggerThanARegistration) {
  BusRecorder main;
  RawPeer window(hubName());
  ASSERT_EQ(window.registerAs(50, token(50)).value("type", ""), "registered");
  // 200 KiB is about fifty times the 4 KiB cap on an unregistered peer. Registering lifts that
  // cap.
  const std::string prompt(200 * 1024, 'p');
  window.send(callTo(0, "refresh_prompt", prompt));
  const auto* event = main.waitFor(QStringLiteral("refresh_prompt"));
  ASSERT_NE(event, nullptr);
  EXPECT_EQ(event->arguments, prompt);
}

TEST_F(HubRoutingTest, BadFramesDropOnlyTheirOwnConnection) {
  auto lengthOnly = [](quint32 length) {
    QByteArray bytes(4, Qt::Uninitialized);
    qToBigEndian(length, bytes.data());
    return bytes;
  };
  auto frame = [](const QByteArray& body) {
    QByteArray bytes(4, Qt::Uninitialized);
    qToBigEndian(static_cast<quint32>(body.size()), bytes.data());
    return bytes + body;
  };
  const struct {
    const char* name;
    bool registerFirst;
    QByteArray bytes;
  } cases[] = {
      {"oversized length", false, lengthOnly(0xffffffff)},
      {"zero length", true, lengthOnly(0)},
      {"not JSON", true, frame("{\"type\":")},
      {"not an object", true, frame("[\"call\"]")},
      {"nested too deep", true, frame(QByteArray(100, '[') + QByteArray(100, ']'))},
      {"no type", true, multi_window::encodeFrame(Json{{"to", 0}})},
      {"unknown type", true, multi_window::encodeFrame(Json{{"type", "shutdown"}})},
      {"a call before registering", false, multi_window::encodeFrame(callTo(0, "early"))},
      {"a big frame before registering", false,
       multi_window::encodeFrame(Json{{"type", "register"}, {"windowId", 30}, {"token", std::string(5000, 'x')}})},
      {"a text id", false, multi_window::encodeFrame(Json{{"type", "register"}, {"windowId", "70"}})},
      {"a call without a method", true, multi_window::encodeFrame(Json{{"type", "call"}, {"to", 0}})},
      {"a call to a text id", true,
       multi_window::encodeFrame(Json{{"type", "call"}, {"to", "0"}, {"method", "x"}, {"arguments", nullptr}})},
      {"a bad window operation", true,
       multi_window::encodeFrame(Json{{"type", "control"}, {"to", 0}, {"op", {{"op", "explode"}}}})},
      {"registering twice", true, multi_window::encodeFrame(Json{{"type", "register"}, {"windowId", 30}})},
  };
  BusRecorder main;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh peer for each case, since every case is expected to end in a disconnect.
    RawPeer bad(hubName());
    if (c.registerFirst) {
      ASSERT_EQ(bad.registerAs(30, token(30)).value("type", ""), "registered");
    }
    bad.sendBytes(c.bytes);
    EXPECT_TRUE(bad.waitDisconnected());

    // The hub carries on for everyone else, and the dropped window's id is free again.
    auto good = std::make_unique<RawPeer>(hubName());
    // Registering a good peer as 30 right after shows the bad peer's id was freed even when it had
    // registered.
    ASSERT_EQ(good->registerAs(30, token(30)).value("type", ""), "registered");
    // The method is the case's name, so each round waits for an event of its own.
    good->send(callTo(0, c.name));
    EXPECT_NE(main.waitFor(QString::fromLatin1(c.name)), nullptr);
    good.reset();
    // Waits until the hub has released 30. Otherwise the next round's registration as 30 would be
    // refused as a duplicate.
    ASSERT_TRUE(base::processEventsUntil([&] { return !hub_->isShowing(30); }, kWaitMs));
  }
  // The call sent before registering was dropped, never delivered to the main bus.
  EXPECT_EQ(main.count(QStringLiteral("early")), 0);
}

using HubLaunchTest = HubTest;

TEST_F(HubLaunchTest, SetupAndEarlyOperationsWaitForRegistrationAndArriveInOrder) {
  makeHub(hubOptions(kNoRegisterProgram));
  // Keeps the sizes in the expected operations at the design numbers.
  multi_window::launchSettings().sizing = &sameSize;
  // Launching id 10 starts the program, which exits at once. The window stays listed as showing
  // while the hub waits for a registration.
  base::runToCompletion(multi_window::launchMultiWindow(EnumWindow::AI_ENGINE_LIST));
  ASSERT_TRUE(hub_->isShowing(10));
  // Both of these are made before anything has registered, so the hub must hold them until a peer
  // does.
  hub_->windowController(10)->setTitle(QStringLiteral("queued"));
  hub_->invokeMethod(10, QStringLiteral("queued_call"), Json{{"windowId", 10}});

  RawPeer window(hubName());
  ASSERT_EQ(window.registerAs(10, token(10)).value("type", ""), "registered");
  std::vector<Json> ops;
  // Reads the first eleven control frames. The launch setup comes first, and the queued setTitle
  // comes last.
  for (int i = 0; i < 11; ++i) ops.push_back(window.nextFrameOfType("control").at("op"));
  const std::vector<Json> expected = {
      {{"op", "setFrame"}, {"x", 0.0}, {"y", 0.0}, {"width", 580.8}, {"height", 392.8}},
      {{"op", "setMinimumSize"}, {"width", 580.8}, {"height", 392.8}},
      {{"op", "setMaximumSize"}, {"width", 580.8 * 1.2}, {"height", 392.8 * 1.2}},
      {{"op", "center"}},
      {{"op", "setTitle"}, {"title", "Lumetra"}},
      {{"op", "setTitleBarHidden"}, {"value", true}},
      {{"op", "setFrameless"}, {"value", true}},
      {{"op", "setAlwaysOnTop"}, {"value", false}},
      {{"op", "show"}},
      {{"op", "focus"}},
      {{"op", "setTitle"}, {"title", "queued"}},
  };
  ASSERT_EQ(ops.size(), expected.size());
  for (std::size_t i = 0; i < ops.size(); ++i) {
    if (ops[i].contains("width")) {
      // Sizes are compared within a few units in the last place, then copied over, so the
      // whole-operation equality below does not fail on the last bit of a product.
      EXPECT_DOUBLE_EQ(ops[i]["width"].get<double>(), expected[i]["width"].get<double>()) << i;
      EXPECT_DOUBLE_EQ(ops[i]["height"].get<double>(), expected[i]["height"].get<double>()) << i;
      ops[i]["width"] = expected[i]["width"];
      ops[i]["height"] = expected[i]["height"];
    }
    EXPECT_EQ(ops[i], expected[i]) << i;
  }
  const Json call = window.nextFrameOfType("call");
  EXPECT_EQ(call.value("method", ""), "queued_call");
  // The queued call is stamped as coming from the main window, id 0.
  EXPECT_EQ(call.value("from", -1), 0);
}

TEST_F(HubLaunchTest, AWindowThatNeverRegistersCanBeOpenedAgainAfterTheDeadline) {
  // The second argument makes the registration deadline short, so the unregistered launch expires
  // quickly.
  makeHub(hubOptions(kNoRegisterProgram, 50));
  int started = 0;
  QObject::connect(hub_.get(), &multi_window::MultiWindowHub::windowStarted, [&] { ++started; });

  base::runToCompletion(multi_window::launchMultiWindow(EnumWindow::HOTKEY));
  ASSERT_EQ(started, 1);
  // Window 70 stops being listed once its deadline passes without a registration.
  ASSERT_TRUE(base::processEventsUntil([&] { return !hub_->isShowing(70); }, kWaitMs));
  // After expiry, a launch starts a new process rather than asking the old window to come forward,
  // so the count reaches 2.
  base::runToCompletion(multi_window::launchMultiWindow(EnumWindow::HOTKEY));
  EXPECT_EQ(started, 2);

  // Should the first process turn up late after all, it takes the id and the newest setup; any later
  // one is a duplicate.
  RawPeer late(hubName());
  EXPECT_EQ(late.registerAs(70, token(70)).value("type", ""), "registered");
  // The late registrant gets the setup replayed, beginning with setFrame.
  EXPECT_EQ(late.nextFrameOfType("control").at("op").value("op", ""), "setFrame");
}

TEST_F(HubLaunchTest, AProgramThatCannotStartFailsTheLaunchAndLeavesNoWindowBehind) {
  makeHub(hubOptions(dir_.path() + QStringLiteral("/no-such-program")));
  // A program that cannot start makes the launch throw, and window 30 is not left listed as
  // showing.
  EXPECT_THROW(base::runToCompletion(multi_window::launchMultiWindow(EnumWindow::PS_SETTING)),
               multi_window::MultiWindowError);
  EXPECT_FALSE(hub_->isShowing(30));
  EXPECT_EQ(hub_->openWindow(15, QStringLiteral("{}"), {}), OpenResult::failed) << "no tool window has id 15";
}

TEST_F(HubLaunchTest, AStartTextTheWindowCouldNotReadStartsNoProcess) {
  makeHub(hubOptions(kNoRegisterProgram));
  int started = 0;
  QObject::connect(hub_.get(), &multi_window::MultiWindowHub::windowStarted, [&] { ++started; });
  // 60,000 levels of brackets: a start text far past the nesting limit.
  const QString deep = QString(60000, QLatin1Char('[')) + QString(60000, QLatin1Char(']'));
  QString wide = QStringLiteral("{\"args\":{");
  // Builds 300 keys, from "k0" to "k299", which is over the 256-member cap.
  for (int i = 0; i < 300; ++i) wide += QStringLiteral("%1\"k%2\":0").arg(i ? QStringLiteral(",") : QString()).arg(i);
  wide += QStringLiteral("}}");
  for (const QString& text :
       {deep, wide, QStringLiteral("[1,2]"), QStringLiteral("{\"windowName\":7}"), QStringLiteral("{broken")}) {
    SCOPED_TRACE(text.left(40).toStdString());
    EXPECT_EQ(hub_->openWindow(30, text, {}), OpenResult::failed);
  }

  // Any tool window may ask for a window; its bad text is refused the same way and it stays connected.
  RawPeer window(hubName());
  ASSERT_EQ(window.registerAs(60, token(60)).value("type", ""), "registered");
  // A tool window's open request with the same unreadable text. Per the test, it fails without
  // starting anything or dropping the asker.
  window.send(Json{{"type", "open"}, {"windowId", 20}, {"argumentText", deep.toStdString()}, {"setup", Json::array()}});
  // The call is addressed to the sender itself. Because frames are handled in order, its echo
  // arriving means the open before it has already been handled.
  window.send(callTo(60, "echo"));
  EXPECT_EQ(window.nextFrameOfType("call").value("method", ""), "echo");
  EXPECT_EQ(started, 0);
  EXPECT_FALSE(hub_->isShowing(20));

  // A well-formed text with a text windowName starts the program, so only the bad texts were
  // refused.
  EXPECT_EQ(hub_->openWindow(30, QStringLiteral("{\"windowName\":\"PS_SETTING\",\"args\":null}"), {}),
            OpenResult::started);
  EXPECT_EQ(started, 1);
}

TEST_F(HubLaunchTest, ASecondHubOnTheSameNameIsRefusedButAStaleSocketIsReplaced) {
  multi_window::HubOptions sameName;
  sameName.serverName = hubName();
  multi_window::MultiWindowHub second(sameName);
  // The first hub is still listening on this name, so this listen must fail rather than take the
  // name over.
  EXPECT_FALSE(second.listen());

  // A crashed main window leaves its socket file behind, bound but with nobody listening.
  const QString staleName = dir_.path() + QStringLiteral("/stale");
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const QByteArray path = QFile::encodeName(staleName);
  // The address was zero-filled, which gives sun_path a terminating NUL after the copied path.
  std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
  // Binding creates the socket file. Closing it without listen leaves a file that nobody accepts
  // connections on.
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  ::close(fd);
  ASSERT_TRUE(QFile::exists(staleName));
  multi_window::HubOptions staleOptions;
  staleOptions.serverName = staleName;
  multi_window::MultiWindowHub fresh(staleOptions);
  // Listening on that stale file must succeed, replacing it.
  EXPECT_TRUE(fresh.listen()) << fresh.errorString().toStdString();
}

// A tool window's side in this same process, playing a second window with its own scope and bus.
TEST_F(HubLaunchTest, AToolWindowOpensAnotherWindowAndTalksThroughTheHub) {
  makeHub(hubOptions(kNoRegisterProgram));
  BusRecorder main;

  // The scope standing for window 60. The test moves between it and the main scope with
  // makeCurrent near the end.
  base::WindowScope cropScope(60);
  // Registered as the multi-window service, so the launches and sends made from this scope go
  // through this client and the hub.
  auto crop = std::make_shared<multi_window::ToolWindowClient>(60, hubName(), token(60));
  services_factory::registerInstance<multi_window::MultiWindowService>(crop);
  multi_window::installWindowMessageHandler();
  BusRecorder cropBus;
  crop->start();
  // Nothing below can reach the hub until window 60 has registered.
  ASSERT_TRUE(base::processEventsUntil([&] { return crop->isRegistered(); }, kWaitMs));

  // From inside the crop window: open the advanced settings, which the hub starts.
  int started = 0;
  QObject::connect(hub_.get(), &multi_window::MultiWindowHub::windowStarted, [&](int id) { started = id; });
  base::runToCompletion(
      multi_window::launchMultiWindow(EnumWindow::AI_SD_ADVANCE, Json{{"currentOperate", "expand_pic"}}));
  // The hub, not this client, starts the program for id 20.
  ASSERT_TRUE(base::processEventsUntil([&] { return started == 20; }, kWaitMs));
  ASSERT_TRUE(base::processEventsUntil([&] { return crop->isShowing(20); }, kWaitMs))
      << "the hub's list reaches tool windows";
  // The hub's list of open ids reaches the tool window, shown here in ascending order.
  EXPECT_EQ(crop->subWindowIds(), (QList<int>{20, 60}));

  // Opening it again from here only asks it to come forward, stamped as coming from window 60.
  base::runToCompletion(multi_window::launchMultiWindow(EnumWindow::AI_SD_ADVANCE));
  RawPeer advanced(hubName());
  ASSERT_EQ(advanced.registerAs(20, token(20)).value("type", ""), "registered");
  const Json focus = advanced.nextFrameOfType("call");
  // The queued focus is stamped as coming from 60, the window that asked, not from the main
  // window.
  EXPECT_EQ(focus,
            (Json{{"type", "call"}, {"from", 60}, {"method", "sub_window_focus"}, {"arguments", {{"windowId", 20}}}}));

  // Calls reach each window's own bus with the sender the hub knows.
  multi_window::MultiWindowTools::sendEventToMain(QStringLiteral("disable_main_control"));
  advanced.send(callTo(60, "refresh_prompt", "{\"promptArr\":[]}"));
  ASSERT_TRUE(base::processEventsUntil([&] { return cropBus.count(QStringLiteral("refresh_prompt")) == 1; }, kWaitMs));
  // The crop window's bus gets the sender id the hub stamped, 20.
  EXPECT_EQ(cropBus.events().back().fromWindowId, 20);
  // Switches to the main scope before waiting on the main window's recorder.
  scope_->makeCurrent();
  const auto* disable = main.waitFor(QStringLiteral("disable_main_control"));
  ASSERT_NE(disable, nullptr);
  EXPECT_EQ(disable->fromWindowId, 60);
  EXPECT_TRUE(disable->arguments.is_null());
  // An event bound for the main window is not echoed back to the tool window that sent it.
  EXPECT_EQ(cropBus.count(QStringLiteral("disable_main_control")), 0);
  cropScope.makeCurrent();
}
