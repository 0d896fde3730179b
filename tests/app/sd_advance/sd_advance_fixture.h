#pragma once

#include <memory>

#include <gtest/gtest.h>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStringList>
#include <QTemporaryDir>
#include <QWidget>

#include "app/ai_engine/ai_engine_item_entity.h"
#include "app/multi_window/hub/frame_codec.h"
#include "app/multi_window/hub/tool_window_client.h"
#include "app/multi_window/sd_advance/sd_advance_bloc.h"
#include "app/utils/overlay_host.h"
#include "foundation/base/window_scope.h"
#include "testing/fake_sd_webui/fake_sd_webui.h"
#include "tests/app/grpc/grpc_test_support.h"

namespace sd_advance_test {

inline constexpr int kWaitMs = 30000;
inline const QString kChanged = QStringLiteral("advanced_changed");

// The advanced settings window as its process has it: its own window scope (id 20) with the user
// folder in a temporary directory, a stand-in WebUI behind the current engine entry, the main
// window's event server over real gRPC (whose answer to "is it generating" the test sets), and the
// hub's end of the window's real local-socket connection, where the calls to the main window arrive.
class SdAdvanceFixture : public grpc_test::MainWindowFixture {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A bloc for the operation word (none: no launch arguments), initialised and drawn once.
  std::unique_ptr<sd_advance::SdAdvanceBloc> openWindow(const QString& operation);
  // Waits until the bloc's state is initialised after `initsBefore` earlier initialisations.
  bool waitInited(sd_advance::SdAdvanceBloc& bloc);
  // Lets queued work run: bus deliveries, the bloc's events, socket traffic.
  static void settle();

  // The methods the window has called on the main window since the last look, in order.
  QStringList callsToMain();
  // A call from another window, as the hub delivers it.
  void deliver(const QString& method, const Json& arguments);

  // The settings file of the WebUI entry, as JSON; null when it is missing or unreadable.
  Json settingsFile() const;
  QString settingsPath() const;
  Json advanceInFile(const QString& operation) const;
  // The text of the toast on show; "" when none is.
  QString toastText() const;
  void clearToast();

  QTemporaryDir dir_;
  std::unique_ptr<base::WindowScope> toolScope_;
  fake_sd_webui::FakeSdWebUi webui_;
  ai_engine::AIEngineItemEntity entry_;
  QLocalServer hubServer_;
  QLocalSocket* hubSide_ = nullptr;
  multi_window::FrameReader reader_;
  std::shared_ptr<multi_window::ToolWindowClient> client_;
  std::unique_ptr<QWidget> root_;
  OverlayHost* overlay_ = nullptr;
};

}  // namespace sd_advance_test
