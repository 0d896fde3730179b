// The canvas-extension window as its process shows it (the index screen's stand-ins: the plug-in over
// gRPC, the WebUI; the main window's event server over gRPC), with the product's own timings: a
// generation with the history strip full, and generations over frames from the narrowest up, square,
// narrow and tall, narrow and wide, whose two captures (mask and canvas) the window makes on the way;
// the records tab and a record tapped with 50 photo-like records, and generations whose WebUI answers a
// photo-like picture of 1024 or 2048 px.
#include <algorithm>

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QTest>
#include <QWindow>

#include "app/manager/extend_image_manager.h"
#include "app/manager/usr_path.h"
#include "app/multi_window/multi_window_service.h"
#include "app/multi_window/tool_window_client.h"
#include "app/multi_window/window_controller.h"
#include "app/tool_windows/crop_image/crop_image_view.h"
#include "app/tool_windows/crop_image/edit_data_access.h"
#include "app/tool_windows/crop_image/editor/crop_capture.h"
#include "app/tool_windows/crop_image/editor/edit_data.h"
#include "bench/ui_stall/action.h"
#include "bench/ui_stall/fixture_rig.h"
#include "bench/ui_stall/peer_thread.h"
#include "bench/ui_stall/photo_webui.h"
#include "bench/ui_stall/running_screen.h"
#include "foundation/services_wrapper/services_factory.h"
#include "testing/fake_http/fake_http_server.h"
#include "testing/fake_sd_webui/fake_sd_webui.h"
#include "tests/app/tool_windows/crop_image/crop_image_fixture.h"
#include "tests/support/stand_ins.h"

namespace ui_stall {
namespace {

// The stand-in WebUI on a thread of its own, as a real one runs in its own process: its answers (a
// result picture in base64) are then made and sent outside the window's UI thread.
class ThreadedWebUi {
 public:
  ThreadedWebUi() {
    peer_.run([this] {
      webui_ = std::make_unique<fake_sd_webui::FakeSdWebUi>();
      isStarted_ = webui_->start();
    });
  }
  ~ThreadedWebUi() {
    peer_.run([this] { webui_.reset(); });
  }
  bool isStarted() const { return isStarted_; }
  QString baseUrl() const { return webui_->baseUrl(); }
  // The generation requests it received.
  int generations() {
    int count = 0;
    peer_.run([&] {
      for (const fake_sd_webui::Recorded& request : webui_->requests())
        if (request.method == QLatin1String("POST") && request.path.contains(QLatin1String("2img"))) ++count;
    });
    return count;
  }

 private:
  PeerThread peer_;
  std::unique_ptr<fake_sd_webui::FakeSdWebUi> webui_;
  bool isStarted_ = false;
};

class CanvasExtensionRig : public Rig<crop_image_test::CropImageFixture> {
 public:
  // The window shown at a tool window's size over a photo-like selection of `side` px, `records`
  // photo-like results of that size in its history.
  bool show(DataMaker& data, int side, int records, const QString& webUiUrl = {}) {
    QDir().mkpath(usrPath());
    QFile history(usrPath() + QStringLiteral("/extends_history.json"));
    if (!history.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    history.write(data.historyStore(QStringLiteral("extend"), AIOperateKey::expand_pic, records, side));
    history.close();
    // The engine reads its settings at each generation: from now on it talks to the threaded WebUI.
    if (!threadedWebUi_.isStarted() ||
        !window_test::writeWebUiSettings(usrPath() + QStringLiteral("/stable_diffusion_7.json"),
                                         webUiUrl.isEmpty() ? threadedWebUi_.baseUrl() : webUiUrl))
      return false;
    services_factory::registerInstance<multi_window::MultiWindowService>(
        std::make_shared<multi_window::ToolWindowClient>(60, dir_.filePath("no-hub"), QString()));
    // A designer who has finished the first-use guide: nothing lies over the window's controls.
    crop_image::CropImageState::addUserGuide(4);
    makeSource(QSize(side, side));
    QFile::remove(folder_ + QStringLiteral("ori.png"));
    if (!QFile::copy(data.photo(side), folder_ + QStringLiteral("ori.png"))) return false;
    // The product's timings: the loading card's wait before the capture, the progress and the download.
    startBloc(launchArgs(QSize(side, side)), crop_image::CropImageOptions{}, QSizeF());
    // As large as the running program opens it on a designer's screen: its rows read beside that one's.
    const RunningWindowGeometry geometry = runningWindowGeometry(multi_window::EnumWindow::CROP_IMG);
    plateform_adapter::ScreenAdapter2::instance().setUiFactor(geometry.uiFactor);
    auto controller = std::make_shared<multi_window::WindowController>(60, [](const multi_window::WindowOperation&) {});
    window_ = std::make_unique<crop_image::CropImageView>(controller, cropBloc_.get());
    window_->resize(geometry.size);
    window_->show();
    return waitFor([&] { return crop_image::hasFrame(*state().editData); });
  }
  // The frame set to `frame` output pixels, as a drag of its handles ends.
  bool setFrame(QSize frame) {
    state().editData->setTargetSize(frame.width(), frame.height());
    bloc().refresh();
    runFor(kAfterWorkMs);
    const QSizeF out = state().editData->getOutImgSize();
    return qRound(out.width()) == frame.width() && qRound(out.height()) == frame.height();
  }
  // A generation from the panel's button, until the panel is idle again: started (the panel went to
  // Uploading) and over, with or without a result.
  bool generate() {
    clearLog();
    bloc().onDoTaskAgain(false);
    return waitFor([&] {
      const EnumAIState now = panel().genState;
      return statesSeen().contains(QStringLiteral("Uploading")) &&
             (now == EnumAIState::Normal || now == EnumAIState::PushImage);
    });
  }
  // The size of a capture the generation wrote, or none.
  std::optional<QSize> written(const QString& name) const {
    const QString path = state().params.output_folder + name;
    if (!QFile::exists(path)) return std::nullopt;
    return QImageReader(path).size();
  }
  const crop_image::CropImageState& state() const { return cropBloc_->cropState(); }
  // The visible widget of that name in the window.
  QWidget* shown(const QString& name) const {
    for (QWidget* found : window_->findChildren<QWidget*>(name))
      if (found->isVisible()) return found;
    return nullptr;
  }
  // A click at the centre of `target` delivered at the window, so that hit-testing picks who takes it;
  // false when something else lies over that centre.
  bool tap(QWidget* target) {
    if (!target) return false;
    const QPoint centre = target->mapTo(window_.get(), target->rect().center());
    QWidget* hit = window_->childAt(centre);
    if (!hit || (hit != target && !target->isAncestorOf(hit))) return false;
    QWindow* window = window_->windowHandle();
    QCursor::setPos(window->mapToGlobal(centre));
    QTest::mouseMove(window, centre);
    QTest::mouseClick(window, Qt::LeftButton, {}, centre);
    return true;
  }

  using CropImageFixture::bloc;
  using CropImageFixture::state;
  ThreadedWebUi threadedWebUi_;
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

// A generation over a frame of `frame` output pixels around a 1024 px photo-like selection, the window
// making its two captures (at the engine's width for the frame: 512, 768 or 1024) on the way.
Outcome captureGeneration(Context& context, QSize frame) {
  CanvasExtensionRig rig;
  if (!rig.open()) return rig.failed();
  if (!rig.show(context.data, 1024, 0)) return {0, QStringLiteral("the window did not show its editor")};
  if (!rig.setFrame(frame)) return {0, QStringLiteral("the frame did not take the size")};
  bool generated = false;
  const double stall = context.meter.measure([&] {
    generated = rig.generate();
    runFor(kAfterWorkMs);
  });
  const std::optional<QSize> mask = rig.written(rig.state().params.mask_file_name);
  const std::optional<QSize> canvas = rig.written(rig.state().params.extend_file_name);
  QString note = mask && canvas ? QStringLiteral("captures %1x%2 px").arg(canvas->width()).arg(canvas->height())
                                : QStringLiteral("capture refused (no %1)").arg(mask ? "canvas" : "mask");
  if (mask && canvas && rig.threadedWebUi_.generations() == 0) note += QStringLiteral(", the WebUI got no request");
  if (!generated) note = unfinishedNote() + QStringLiteral(": ") + note;
  return {stall, note};
}

// Long enough for what a tap or a result starts off the UI thread (the shown picture's decode, the
// strip's thumbnails, the history write) to come back inside the measure.
constexpr int kExtensionAfterWorkMs = 1500;

// The records tab tapped with 50 records: the newest record's result and the strip's thumbnails shown.
Outcome extensionRecordsTab(Context& context) {
  CanvasExtensionRig rig;
  if (!rig.open()) return rig.failed();
  if (!rig.show(context.data, 1024, 50)) return {0, QStringLiteral("the window did not show its editor")};
  runFor(kAfterWorkMs);
  bool tapped = false;
  Outcome outcome = measureUntil(
      context, [&] { tapped = rig.tap(rig.shown(QStringLiteral("aiWinTab1"))); },
      [&] { return !tapped || rig.shown(QStringLiteral("cropResult")) != nullptr; }, kExtensionAfterWorkMs);
  if (!tapped) return {0, QStringLiteral("the records tab is not under its centre")};
  return outcome;
}

// On the records tab with 50 records, the third record's tile tapped: its result shown.
Outcome extensionRecordTapped(Context& context) {
  CanvasExtensionRig rig;
  if (!rig.open()) return rig.failed();
  if (!rig.show(context.data, 1024, 50)) return {0, QStringLiteral("the window did not show its editor")};
  runFor(kAfterWorkMs);
  if (!rig.tap(rig.shown(QStringLiteral("aiWinTab1"))) ||
      !waitFor([&] { return rig.shown(QStringLiteral("cropResult")) != nullptr; }))
    return {0, QStringLiteral("the records tab did not open")};
  runFor(kExtensionAfterWorkMs);
  QList<QWidget*> tiles;
  for (QWidget* tile : rig.window_->findChildren<QWidget*>(QStringLiteral("cropHistoryTile")))
    if (tile->isVisible()) tiles << tile;
  std::sort(tiles.begin(), tiles.end(), [](QWidget* a, QWidget* b) { return a->x() < b->x(); });
  if (tiles.size() < 3) return {0, QStringLiteral("the strip shows fewer than 3 tiles")};
  const QString pid = ExtendImageManager::instance().data.list.at(2).pid;
  bool tapped = false;
  Outcome outcome = measureUntil(
      context, [&] { tapped = rig.tap(tiles.at(2)); },
      [&] {
        const auto& shown = rig.state().currentChooseItem;
        return !tapped || (shown && shown->pid == pid);
      },
      kExtensionAfterWorkMs);
  if (!tapped) return {0, QStringLiteral("the tile is not under its centre")};
  return outcome;
}

// A generation from the generate button to the shown result, the WebUI answering a photo-like picture
// of `side` px, with 50 records in the history.
Outcome extensionPhotoAnswer(Context& context, int side) {
  PhotoAnsweringWebUi webui(context.data.photoBytes(QSize(side, side), 7));
  if (!webui.isStarted()) return {0, QStringLiteral("the WebUI did not start")};
  CanvasExtensionRig rig;
  if (!rig.open()) return rig.failed();
  if (!rig.show(context.data, 1024, 50, webui.url())) return {0, QStringLiteral("the window did not show its editor")};
  runFor(kAfterWorkMs);
  bool generated = false;
  const double stall = context.meter.measure([&] {
    generated = rig.generate();
    runFor(kExtensionAfterWorkMs);
  });
  if (!generated) return {stall, unfinishedNote()};
  if (rig.state().currentChooseItem && rig.state().currentChooseItem->pid == rig.state().params.pid &&
      rig.shown(QStringLiteral("cropResult")))
    return {stall, {}};
  return {stall, QStringLiteral("no result shown")};
}

}  // namespace

void addCanvasExtensionActions(std::vector<ScriptedAction>& actions) {
  actions.push_back({QStringLiteral("extension_records_tab"), QStringLiteral("canvas-extension records tab tapped"),
                     QStringLiteral("50 records of 1024 px photos"), 60, extensionRecordsTab});
  actions.push_back({QStringLiteral("extension_record_tapped"), QStringLiteral("canvas-extension record tapped"),
                     QStringLiteral("50 records of 1024 px photos"), 60, extensionRecordTapped});
  for (const int side : {1024, 2048}) {
    actions.push_back({QStringLiteral("extension_answer_%1").arg(side),
                       QStringLiteral("canvas-extension generation, WebUI answer arriving"),
                       QStringLiteral("a photo-like %1 px picture, 50 records of 1024 px photos").arg(side), 90,
                       [side](Context& c) { return extensionPhotoAnswer(c, side); }});
  }
  actions.push_back({QStringLiteral("extension_generation"), QStringLiteral("canvas-extension generation start to end"),
                     QStringLiteral("50 records of 1024 px photos in the strip"), 60, extensionGeneration});
  struct Frame {
    QSize size;
    const char* shape;
  };
  for (const Frame& frame : {Frame{{10, 10}, ""}, Frame{{160, 160}, ""}, Frame{{400, 400}, ""}, Frame{{2048, 2048}, ""},
                             Frame{{10, 2048}, ", narrow and tall"}, Frame{{2048, 10}, ", narrow and wide"}}) {
    actions.push_back({QStringLiteral("capture_%1x%2").arg(frame.size.width()).arg(frame.size.height()),
                       QStringLiteral("canvas-extension generation with its captures"),
                       QStringLiteral("frame %1 x %2 px%3, 1024 px photo")
                           .arg(frame.size.width())
                           .arg(frame.size.height())
                           .arg(QLatin1String(frame.shape)),
                       60, [size = frame.size](Context& c) { return captureGeneration(c, size); }});
  }
}

}  // namespace ui_stall
