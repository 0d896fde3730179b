#pragma once

#include <memory>
#include <vector>

#include <QString>

#include "app/multi_window/multi_window_hub.h"
#include "app/multi_window/window_operation.h"
#include "app/tool_windows/engine_list/ai_engine_list_page.h"
#include "foundation/base/async.h"
#include "foundation/base/json.h"
#include "testing/fake_sd_webui/fake_sd_webui.h"
#include "tests/app/multi_window/test_support.h"
#include "tests/support/tool_window_fixture.h"

namespace engine_list_test {

inline constexpr int kWaitMs = 20000;

// Two windows in one process over the real plumbing: the main window with a real hub that records
// the calls it receives, and the engine list window (id 10) registered on that hub, with its overlay
// over a shown root of the window's design size. Window 20 is a raw peer on the hub, so what reaches
// it can be read. A stand-in WebUI answers on loopback.
class EngineWindowTest : public window_test::ToolWindowFixture {
 protected:
  EngineWindowTest() : ToolWindowFixture(10, QSize(726, 491)) {}
  struct MainCall {
    int from;
    QString method;
    Json arguments;
  };

  void SetUp() override;
  void TearDown() override;
  void setUpMainWindow() override;
  void tearDownMainWindow() override;
  void connectToHub() override;

  // ai_cfg.json: entries from `shape`, e.g. "s* a b:down x:other": "s" is the built-in server engine,
  // a plain id a Stable Diffusion entry at the stand-in, ":down" one at an address where nothing
  // listens, ":other" an entry of an unknown engine word; "*" marks the current one.
  void writeEngines(const QString& shape);
  void writeEnginesJson(const Json& json);
  Json readEngines() const;
  // "s* a b": the shape of the file as it is now.
  QString enginesShape() const;
  QString usrFile(const QString& name) const { return dir_.filePath(QStringLiteral("Usr/") + name); }

  // The window's page, shown in the root; waits until the grid shows its cards. With another switch
  // time-out the page is put together by hand, as the window's page does it.
  void openWindow(int switchTimeoutMs = engine_list::AiEngineListBloc::kSwitchTimeoutMs);
  void closeWindow();
  engine_list::AiEngineListBloc* bloc() const { return bloc_; }
  engine_list::AiEngineListView* view() const { return view_; }

  // Calls the main window received, in order.
  int mainCount(const QString& method) const;
  bool waitMain(const QString& method, int count = 1, int waitMs = kWaitMs);
  // Calls window 20 received so far.
  std::vector<Json> advancedCalls();
  // Usage events the main window received through the window channel.
  QStringList usage() const;
  bool waitUsage(int count, int waitMs = kWaitMs) const;

  // The toast on show, "" when none.
  QString toast() const;
  // A shown card of that engine id, or null.
  QWidget* card(const QString& id) const;
  QList<QWidget*> cards() const;
  // Models requests the stand-in received: each is one connection test.
  int connectionTests() const;
  QString downHost() const { return downHost_; }

  void tap(QWidget* widget);
  // A tap on the dialog mask near the window's corner.
  void tapOnMask();
  // Waits for the toast on show to go, so the next one can be read.
  void toastGone();

  static bool until(const std::function<bool()>& done, int waitMs = kWaitMs) {
    return base::processEventsUntil(done, waitMs);
  }
  static void settle(int ms = 60);

  std::shared_ptr<multi_window::MultiWindowHub> hub_;
  std::vector<MainCall> mainCalls_;
  std::unique_ptr<multi_window_test::RawPeer> advanced_;
  std::vector<Json> advancedCalls_;
  std::shared_ptr<multi_window::WindowController> controller_;
  std::vector<multi_window::WindowOperation> ops_;
  fake_sd_webui::FakeSdWebUi webui_;
  QWidget* page_ = nullptr;
  engine_list::AiEngineListBloc* bloc_ = nullptr;
  engine_list::AiEngineListView* view_ = nullptr;
  std::unique_ptr<engine_list::AiEngineListBloc> ownBloc_;

 private:
  QString hubName() const { return dir_.filePath(QStringLiteral("hub")); }

  QString token_;
  QString advancedToken_;
  QString downHost_;
};

}  // namespace engine_list_test
