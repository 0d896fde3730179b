#pragma once

#include <memory>
#include <vector>

#include <gtest/gtest.h>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSize>
#include <QStringList>
#include <QTemporaryDir>
#include <QWidget>

#include "app/multi_window/frame_codec.h"
#include "app/multi_window/tool_window_client.h"
#include "app/plateform_adapter/os_kind.h"
#include "app/widgets/ui_services/overlay_host.h"
#include "foundation/base/json.h"
#include "foundation/base/window_scope.h"
#include "tests/app/grpc/grpc_test_support.h"
#include "tests/support/stand_ins.h"

namespace window_test {

// A call that reached the hub from the tool window.
struct HubCall {
  int to = -1;
  QString method;
  Json arguments;
};

// A tool window as its process has it, beside the main window of the base fixture (its scope, its
// event server over real gRPC and a provider that records what tool windows send it): the window's
// own scope with the user folder in a temporary directory, the main window's secret in its
// environment, the event client, the language tables, a shown root of the window's size with its
// overlay, and the window's real local-socket connection to a hub. By default the test plays the
// hub's end of that socket, where the window's calls arrive; a fixture with a real hub connects in
// connectToHub. The tool window's scope is the current one during a test.
class ToolWindowFixture : public grpc_test::MainWindowFixture {
 protected:
  ToolWindowFixture(int windowId, QSize rootSize) : windowId_(windowId), rootSize_(rootSize) {}

  void SetUp() override;
  void TearDown() override;

  // The main window's own pieces, set up and torn down while its scope is the current one.
  virtual void setUpMainWindow() {}
  virtual void tearDownMainWindow() {}
  // Connects the window's client to a hub and waits until it is registered.
  virtual void connectToHub();
  // The platform the window runs on (drag-resizing is offered on macOS and recent Windows only).
  virtual OsKind platformOs() const { return OsKind::linux; }

  // The user folder the window's assets manager points at; not the application-data one ::usrPath() names.
  QString tempUsrPath() const { return dir_.filePath(QStringLiteral("Usr")); }

  // The calls the window has made on other windows since the last look, in order.
  std::vector<HubCall> hubCalls();
  // The methods among them called on the main window.
  QStringList callsToMain();
  // A call from another window, as the hub delivers it.
  void deliver(const QString& method, const Json& arguments, int from = 0);

  QString toastText() const { return shownToast(*overlay_); }
  void clearToast() { hideToast(*overlay_); }

  static bool waitUntil(const std::function<bool()>& done, int waitMs = kWaitMs) {
    return window_test::waitUntil(done, waitMs);
  }
  static void settle() { window_test::settle(); }

  const int windowId_;
  const QSize rootSize_;
  QTemporaryDir dir_;
  std::unique_ptr<base::WindowScope> toolScope_;
  QLocalServer hubServer_;
  QLocalSocket* hubSide_ = nullptr;
  multi_window::FrameReader reader_;
  std::shared_ptr<multi_window::ToolWindowClient> client_;
  std::unique_ptr<QWidget> root_;
  OverlayHost* overlay_ = nullptr;
};

}  // namespace window_test
