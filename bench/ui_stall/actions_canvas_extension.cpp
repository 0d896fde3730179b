// The canvas-extension window's page as its tests build it (the index screen's stand-ins: the plug-in
// over gRPC, the WebUI; the main window's event server over gRPC): a generation with the history strip
// full.
#include <QDir>
#include <QFile>

#include "app/manager/usr_path.h"
#include "app/multi_window/crop_image/crop_image_view.h"
#include "app/multi_window/crop_image/edit_data_access.h"
#include "app/multi_window/hub/multi_window_service.h"
#include "app/multi_window/hub/tool_window_client.h"
#include "app/multi_window/hub/window_controller.h"
#include "bench/ui_stall/action.h"
#include "bench/ui_stall/fixture_rig.h"
#include "foundation/services_wrapper/services_factory.h"
#include "tests/app/crop_image/crop_image_fixture.h"

namespace ui_stall {
namespace {

class CanvasExtensionRig : public Rig<crop_image_test::CropImageFixture> {
 public:
  // The window shown at a tool window's size over a selection of `side` px, `records` results of that
  // size in its history.
  bool show(DataMaker& data, int side, int records) {
    QDir().mkpath(usrPath());
    QFile history(usrPath() + QStringLiteral("/extends_history.json"));
    if (!history.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    history.write(data.historyStore(QStringLiteral("extend"), AIOperateKey::expand_pic, records, side));
    history.close();
    services_factory::registerInstance<multi_window::MultiWindowService>(
        std::make_shared<multi_window::ToolWindowClient>(60, dir_.filePath("no-hub"), QString()));
    makeSource(QSize(side, side));
    startBloc(launchArgs(QSize(side, side)), fastOptions(), QSizeF());
    auto controller = std::make_shared<multi_window::WindowController>(60, [](const multi_window::WindowOperation&) {});
    window_ = std::make_unique<crop_image::CropImageView>(controller, cropBloc_.get());
    window_->resize(1000, 700);
    window_->show();
    return waitFor([&] { return crop_image::hasFrame(*state().editData); });
  }
  bool generate() { return generateAndWait(); }

  std::unique_ptr<crop_image::CropImageView> window_;
};

Outcome extensionGeneration(Context& context) {
  CanvasExtensionRig rig;
  if (!rig.open()) return rig.failed();
  if (!rig.show(context.data, 1024, 50)) return {0, QStringLiteral("the window did not show its editor")};
  runFor(kAfterWorkMs);
  bool generated = false;
  const double stall = context.meter.measure([&] {
    generated = rig.generate();
    runFor(kAfterWorkMs);
  });
  return {stall, generated ? QString() : unfinishedNote()};
}

}  // namespace

void addCanvasExtensionActions(std::vector<ScriptedAction>& actions) {
  actions.push_back({QStringLiteral("extension_generation"), QStringLiteral("canvas-extension generation start to end"),
                     QStringLiteral("50 records of 1024 px in the strip"), 60, extensionGeneration});
}

}  // namespace ui_stall
