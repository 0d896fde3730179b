#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QColor>
#include <QStringList>

#include "app/ai_engine/panel/ai_panel_manager.h"
#include "app/global/build_config.h"
#include "app/tool_windows/art_merge/art_merge_bloc.h"
#include "testing/fake_file_host/fake_file_host.h"
#include "testing/fake_log_service/fake_log_service.h"
#include "testing/fake_ps_plugin/fake_jsx_plugin.h"
#include "testing/fake_sd_webui/fake_sd_webui.h"
#include "tests/support/tool_window_fixture.h"

namespace art_merge_test {

using window_test::kWaitMs;
inline const QString kStyleBase = QStringLiteral("/styles");

// The bloc as its window has it, with the request map the engine is handed recorded on the way.
class RecordingArtMergeBloc : public art_merge::ArtMergeBloc {
 public:
  using ArtMergeBloc::ArtMergeBloc;
  std::optional<Json> lastRequest;
  // Every toast the window showed, in order (a later one covers an earlier one on screen).
  QStringList toasts;

  void showToast(const QString& text) override {
    toasts << text;
    ArtMergeBloc::showToast(text);
  }

 protected:
  void initGenerateConfig(Json& request) override {
    ArtMergeBloc::initGenerateConfig(request);
    lastRequest = request;
  }
};

// The style-fusion window (id 40) as its process has it, with a stand-in WebUI with ControlNet behind
// the current engine entry, the Photoshop plug-in stand-in over gRPC, the usage-log endpoint and a
// file host serving the style pictures under the style-image base.
class ArtMergeFixture : public window_test::ToolWindowFixture {
 protected:
  ArtMergeFixture() : ToolWindowFixture(40, QSize(1271, 900)) {}
  void SetUp() override;
  void TearDown() override;

  // The launch arguments the index screen sends, for a selection whose "size_ai" is `sizeAi`.
  Json launchArguments(const Json& sizeAi = Json::array({64, 64})) const;
  // A bloc made as the page makes it, its first event handled and its engine check done.
  std::unique_ptr<RecordingArtMergeBloc> openWindow(const Json& arguments, ::SaveTargetPicker picker = {});
  // Runs one generation to its end; answers whether it produced a result.
  bool generate(RecordingArtMergeBloc& bloc);
  AIPanelManager& panel() { return AIPanelManager::instance(); }

  // Usage events that reached the main window, "e|ev".
  QStringList mainUsage() const;
  // Usage events of the window's own log that reached the endpoint, "e|ev".
  QStringList ownUsage() const;
  // A picture file in the export folder.
  QString writePicture(const QString& name, QColor colour, QSize size = {64, 64}) const;

  QString exportDir_;
  fake_sd_webui::FakeSdWebUi webui_;
  fake_ps_plugin::FakeJsxPlugin plugin_;
  fake_log_service::FakeLogService logService_;
  fake_file_host::FakeFileHost files_;
  BuildConfig savedConfig_;
};

}  // namespace art_merge_test
