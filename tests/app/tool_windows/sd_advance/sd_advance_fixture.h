#pragma once

#include <memory>

#include "app/ai_engine/ai_engine_item_entity.h"
#include "app/tool_windows/sd_advance/sd_advance_bloc.h"
#include "testing/fake_sd_webui/fake_sd_webui.h"
#include "tests/support/tool_window_fixture.h"

namespace sd_advance_test {

using window_test::kWaitMs;
inline const QString kChanged = QStringLiteral("advanced_changed");
// The window that tells this one its engine's settings changed.
inline constexpr int kEngineListWindowId = 10;

// The advanced settings window (id 20) as its process has it, with a stand-in WebUI behind the
// current engine entry; the test sets the main window's answer to "is it generating".
class SdAdvanceFixture : public window_test::ToolWindowFixture {
 protected:
  SdAdvanceFixture() : ToolWindowFixture(20, QSize(726, 491)) {}
  void SetUp() override;

  // A bloc for the operation word (none: no launch arguments), initialised and drawn once.
  std::unique_ptr<sd_advance::SdAdvanceBloc> openWindow(const QString& operation);
  // Waits until the bloc's state is initialised.
  bool waitInited(sd_advance::SdAdvanceBloc& bloc);

  // The settings file of the WebUI entry, as JSON; null when it is missing or unreadable.
  Json settingsFile() const;
  QString settingsPath() const;
  Json advanceInFile(const QString& operation) const;

  fake_sd_webui::FakeSdWebUi webui_;
  ai_engine::AIEngineItemEntity entry_;
};

}  // namespace sd_advance_test
