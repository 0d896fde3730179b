// The canvas-extension window's page as its tests build it (the index screen's stand-ins: the plug-in
// over gRPC, the WebUI; the main window's event server over gRPC): a generation with the history strip
// full; and the window's two captures on their own, for frames from the narrowest up.
#include <QDir>
#include <QFile>

#include "app/entity/ps/ps_config.h"
#include "app/manager/usr_path.h"
#include "app/multi_window/multi_window_service.h"
#include "app/multi_window/tool_window_client.h"
#include "app/multi_window/window_controller.h"
#include "app/tool_windows/crop_image/crop_image_view.h"
#include "app/tool_windows/crop_image/edit_data_access.h"
#include "app/tool_windows/crop_image/editor/crop_capture.h"
#include "app/tool_windows/crop_image/editor/edit_data.h"
#include "app/widgets/ui_services/uix.h"
#include "bench/ui_stall/action.h"
#include "bench/ui_stall/fixture_rig.h"
#include "foundation/base/async.h"
#include "foundation/base/window_scope.h"
#include "foundation/services_wrapper/services_factory.h"
#include "tests/app/tool_windows/crop_image/crop_image_fixture.h"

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

QCoro::Task<void> captureBoth(crop_image::CaptureJob job, QString folder, int* written, bool* over) {
  for (bool isMask : {true, false}) {
    job.isMask = isMask;
    auto capturing = crop_image::captureFrame(job);
    const std::optional<QImage> frame = co_await std::move(capturing);
    if (!frame) break;
    auto writing = crop_image::writeCaptureJpegInBackground(*frame, folder + (isMask ? "/mask.jpg" : "/extend.jpg"));
    if (co_await std::move(writing)) ++*written;
  }
  *over = true;
}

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

// The window's two captures (mask and canvas) for a frame of `framePx` output pixels at the engine's
// `target` width, made and written as its bloc makes them, over a 1024 px selection in an 800 x 500
// editor area.
Outcome canvasCapture(Context& context, int framePx, int target) {
  base::WindowScope scope(60);
  registerUIX();
  PSConfig config;
  config.size = {1024, 1024};
  config.size_ai = {1024, 1024};
  auto data = crop_image::makeEditData();
  crop_image::setEditConfig(*data, config);
  crop_image::layoutEditor(*data, QSizeF(800, 500));
  data->setTargetSize(framePx, framePx);
  const std::optional<crop_image::CropGeometry> geometry = crop_image::geometryOf(*data);
  if (!geometry) return {0, QStringLiteral("no frame")};
  const double ratio = target / geometry->cropRect.width();
  const crop_image::CaptureJob job{*geometry, true, context.data.png(1024), ratio};
  int written = 0;
  bool over = false;
  Outcome outcome = measureUntil(
      context,
      [&] { base::launch(captureBoth(job, context.data.folder(), &written, &over), QStringLiteral("capture")); },
      [&] { return over; });
  const QRect cut = crop_image::captureCutRect(*geometry, ratio);
  outcome.note = QStringLiteral("%1x%2 px").arg(cut.width()).arg(cut.height()) +
                 (written == 2 ? QString() : QStringLiteral(", capture failed"));
  return outcome;
}

}  // namespace

void addCanvasExtensionActions(std::vector<ScriptedAction>& actions) {
  actions.push_back({QStringLiteral("extension_generation"), QStringLiteral("canvas-extension generation start to end"),
                     QStringLiteral("50 records of 1024 px in the strip"), 60, extensionGeneration});
  for (int target : {512, 1024}) {
    for (int frame : {10, 160, 400}) {
      actions.push_back({QStringLiteral("capture_%1_%2").arg(frame).arg(target),
                         QStringLiteral("canvas-extension capture"),
                         QStringLiteral("frame %1 px, target %2").arg(frame).arg(target), 20,
                         [frame, target](Context& c) { return canvasCapture(c, frame, target); }});
    }
  }
}

}  // namespace ui_stall
