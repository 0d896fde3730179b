// The Stable Diffusion advanced settings window, for the operations whose screens differ: every panel
// (repaint), no picture difference (text to picture), no seed (style fusion), and while loading.
#include <memory>

#include "app/ai_engine/sd/stable_diffusion_global_cfg.h"
#include "app/multi_window/multi_window_service.h"
#include "app/multi_window/tool_window_client.h"
#include "app/multi_window/window_controller.h"
#include "app/tool_windows/sd_advance/sd_advance_view.h"
#include "app/widgets/common/units.h"
#include "foundation/base/json.h"
#include "foundation/services_wrapper/services_factory.h"
#include "testing/ui_gallery/gallery.h"

// Each section keeps its helpers to itself, so the sections can share one compile unit.
namespace gallery_sd_advance {

namespace {

using sd_advance::SdAdvanceBloc;

// A window loaded with a WebUI's three models, its record edited a little, without any peer.
std::unique_ptr<SdAdvanceBloc> loadedBloc(const char* operation, bool loaded) {
  auto bloc = std::make_unique<SdAdvanceBloc>(
      router_wrapper::RouteSettings{QStringLiteral("AI_SD_ADVANCE"), Json{{"currentOperate", operation}}});
  if (!loaded) return bloc;
  auto& s = *bloc->state();
  auto cfg = std::make_shared<ai_engine::StableDiffusionGlobalCfg>(ai_engine::StableDiffusionGlobalCfg::defCfg());
  cfg->stable_diffusion.modelList = {{"v1-5-pruned-emaonly.safetensors [6ce0161689]", "v1-5-pruned-emaonly", ""},
                                     {"dreamshaper_8.safetensors [879db523c3]", "dreamshaper_8", ""},
                                     {"realisticVision.safetensors [15012c538f]", "realisticVision", ""}};
  s.globalCfg = cfg;
  auto* record = s.record();
  record->model = QStringLiteral("dreamshaper_8");
  record->sampling = QStringLiteral("Euler a");
  record->sampling_step = 42;
  record->random_seed = 1234567;
  s.samplingStepEditCtrl->setText(QStringLiteral("42"));
  s.textStrengthEditCtrl->setText(base::dartNumText(record->text_strength));
  s.randomSeedCtrl->setText(QStringLiteral("1234567"));
  s.picDiffEditCtrl->setText(base::dartNumText(record->pic_diff));
  s.viewStat = bramble::ViewStat::INITED;
  return bloc;
}

}  // namespace

UI_GALLERY_SECTION(sd_advance) {
  // The view tells the main window it opened; here nobody listens.
  if (!services_factory::isRegistered<multi_window::MultiWindowService>()) {
    services_factory::registerInstance<multi_window::MultiWindowService>(
        std::make_shared<multi_window::ToolWindowClient>(20, QStringLiteral("ui-gallery-no-hub"), QString()));
  }
  auto controller = std::make_shared<multi_window::WindowController>(20, [](const multi_window::WindowOperation&) {});
  const auto scale = ui_gallery::WindowScale::toolWindow(multi_window::EnumWindow::AI_SD_ADVANCE);
  const QSize size = scale.windowSize();
  const std::vector<std::pair<const char*, bool>> screens = {
      {"repaint", true}, {"text_to_pic", true}, {"art_fusion", true}, {"repaint", false}};
  for (const auto& [operation, loaded] : screens) {
    auto bloc = loadedBloc(operation, loaded);
    const QString name = loaded ? QString::fromLatin1(operation) : QStringLiteral("loading");
    gallery.shot(name, new sd_advance::SdAdvanceView(controller, bloc.get()), size);
    bloc->close();
  }
}

}  // namespace gallery_sd_advance
