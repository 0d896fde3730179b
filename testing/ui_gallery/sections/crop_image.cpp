// The canvas-extension window: the first-use guide's two steps, editing, a generation under way, a
// result from the history with the pointer over it, and a window opened without a usable selection.
#include <memory>

#include <QDir>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QStandardPaths>

#include "app/ai_engine/panel/ai_panel_manager.h"
#include "app/manager/extend_image_manager.h"
#include "app/manager/global_data_manager.h"
#include "app/multi_window/multi_window_service.h"
#include "app/multi_window/tool_window_client.h"
#include "app/multi_window/window_controller.h"
#include "app/plateform_adapter/screen_adapter2.h"
#include "app/tool_windows/crop_image/crop_image_view.h"
#include "app/tool_windows/crop_image/edit_data_access.h"
#include "app/tool_windows/crop_image/extend_image_panel_view.h"
#include "app/widgets/common/units.h"
#include "app/widgets/image_loader/image_box.h"
#include "foundation/base/json.h"
#include "foundation/services_wrapper/services_factory.h"
#include "testing/ui_gallery/gallery.h"

// Each section keeps its helpers to itself, so the sections can share one compile unit.
namespace gallery_crop_image {

namespace {

using crop_image::CropImageBloc;
using crop_image::CropImageState;

// A landscape: sky, sun and hills, so that the picture reads at any size.
QImage landscape(QSize size, QColor sky) {
  QImage image(size, QImage::Format_RGB32);
  QPainter painter(&image);
  QLinearGradient gradient(0, 0, 0, size.height());
  gradient.setColorAt(0, sky);
  gradient.setColorAt(1, QColor(0xF6, 0xD3, 0x65));
  painter.fillRect(image.rect(), gradient);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setBrush(QColor(0xFF, 0xE0, 0x80));
  painter.setPen(Qt::NoPen);
  painter.drawEllipse(QPointF(size.width() * 0.7, size.height() * 0.35), size.height() * 0.12, size.height() * 0.12);
  painter.setBrush(QColor(0x3C, 0x7A, 0x4B));
  painter.drawEllipse(QPointF(size.width() * 0.25, size.height() * 1.05), size.width() * 0.45, size.height() * 0.45);
  painter.setBrush(QColor(0x2E, 0x5E, 0x3A));
  painter.drawEllipse(QPointF(size.width() * 0.8, size.height() * 1.1), size.width() * 0.4, size.height() * 0.4);
  return image;
}

struct Folder {
  QString path;
};

// The export folder of a generation: the selection's picture and, once generated, its inputs and result.
Folder exportFolder(const QString& pid, bool withResult) {
  const QString path =
      QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + "/gallery_export/" + pid + "/";
  QDir().mkpath(path);
  landscape(QSize(640, 400), QColor(0x6F, 0xB7, 0xF2)).save(path + "ori.png");
  if (withResult) {
    landscape(QSize(900, 560), QColor(0x86, 0x9E, 0xF0)).save(path + "ai.png");
    landscape(QSize(900, 560), QColor(0x6F, 0xB7, 0xF2)).save(path + "extend.jpg");
  }
  return {path};
}

Json launchArgs(const Folder& folder, const QString& pid) {
  Params params;
  params.pid = pid;
  params.type = AIOperateKey::expand_pic;
  params.output_folder = folder.path;
  params.config_file_name = "config.json";
  params.origin_file_name = "ori.png";
  params.mask_file_name = "mask.jpg";
  params.extend_file_name = "extend.jpg";
  params.extend_ori_file_name = "extend_ori.png";
  params.ai_file_name = "ai.png";
  // A preparation records the frame in the editor's units, which grow with the screen scale.
  const double scale = plateform_adapter::ScreenAdapter2::instance().screenScale();
  const Json config = Json{{"size", {640, 400}}, {"size_ai", {900, 560}}, {"size_expend", {520 * scale, 320 * scale}}};
  return Json{{"params", params.toJson()}, {"psConfig", config}};
}

ImageListItem record(const QString& pid) {
  const Folder folder = exportFolder(pid, true);
  const Json args = launchArgs(folder, pid);
  return ImageListItem{pid, Params::fromJson(args["params"]), false, PSConfig::fromJson(args["psConfig"])};
}

// The window as its start leaves it, without an engine peer: laid out and drawn.
std::unique_ptr<CropImageBloc> startedBloc(const Json& args) {
  auto bloc = std::make_unique<CropImageBloc>(router_wrapper::RouteSettings{QStringLiteral("CROP_IMG"), args});
  CropImageState& s = bloc->cropState();
  if (s.hasUsableConfig) crop_image::setEditConfig(*s.editData, *s.psConfig);
  s.viewStat = bramble::ViewStat::INITED;
  return bloc;
}

}  // namespace

UI_GALLERY_SECTION(crop_image) {
  if (!services_factory::isRegistered<multi_window::MultiWindowService>()) {
    services_factory::registerInstance<multi_window::MultiWindowService>(
        std::make_shared<multi_window::ToolWindowClient>(60, QStringLiteral("ui-gallery-no-hub"), QString()));
  }
  auto controller = std::make_shared<multi_window::WindowController>(60, [](const multi_window::WindowOperation&) {});
  const auto scale = ui_gallery::WindowScale::toolWindow(multi_window::EnumWindow::CROP_IMG);
  const QSize size = scale.windowSize();
  AIPanelManager& panel = AIPanelManager::instance();
  ExtendImageManager& history = ExtendImageManager::instance();
  GlobalDataManager& guide = GlobalDataManager::instance();
  history.data.list.clear();
  history.prompt.clear();
  history.negativePrompt.clear();
  const Folder current = exportFolder(QStringLiteral("2000"), false);

  auto shoot = [&](const QString& name, std::unique_ptr<CropImageBloc> bloc,
                   const std::function<void(crop_image::CropImageView&)>& before = {},
                   const std::function<bool(crop_image::CropImageView&)>& ready = {}) {
    auto* view = new crop_image::CropImageView(controller, bloc.get());
    if (before) before(*view);
    bloc->refresh();
    std::function<bool()> isReady;
    if (ready) isReady = [view, ready] { return ready(*view); };
    gallery.shot(name, view, size, ui_gallery::Gallery::defaultBackground(), 400, isReady);
    bloc->close();
  };

  for (int step : {0, 2}) {
    guide.data.crop_user_guide = step;
    shoot(QStringLiteral("guide_%1").arg(step), startedBloc(launchArgs(current, "2000")));
  }
  guide.data.crop_user_guide = 4;
  history.prompt =
      gallery.isChinese() ? QStringLiteral("蓝天,白云,远山,湖泊") : QStringLiteral("blue sky,clouds,hills,lake");
  shoot(QStringLiteral("editing"), startedBloc(launchArgs(current, "2000")));

  // Under way: the canvas of the last preparation behind the progress, the strip's placeholder first.
  history.data.list = {record("1001"), record("1000")};
  {
    const Folder generating = exportFolder(QStringLiteral("2001"), true);
    auto bloc = startedBloc(launchArgs(generating, "2001"));
    bloc->cropState().currentChooseItem.reset();
    bloc->cropState().currentState = 1;
    panel.setGenState(EnumAIState::Generating);
    panel.genProgress = 0.426;
    // The canvas is decoded in a worker once the card has its size; a busy machine may take longer
    // than the settling time.
    shoot(QStringLiteral("generating"), std::move(bloc), {}, [](crop_image::CropImageView& view) {
      const QWidget* card = view.findChild<QWidget*>(QStringLiteral("aiLoadingUI"));
      const auto* picture = card ? card->findChild<widgets::ImageBox*>(QStringLiteral("renderImage")) : nullptr;
      return picture && picture->phase() == widgets::ImageBox::Phase::loaded && !picture->image().isNull();
    });
    panel.setGenState(EnumAIState::Normal);
    panel.genProgress = 0;
  }

  // The latest result, shown from the history tab; then the pointer over it.
  for (bool hovered : {false, true}) {
    auto bloc = startedBloc(launchArgs(current, "2000"));
    CropImageState& s = bloc->cropState();
    s.currentState = 1;
    s.currentChooseItem = history.data.list.first();
    s.result = history.data.list.first();
    s.resultLayerOnMouseState = hovered ? 1 : 0;
    shoot(hovered ? QStringLiteral("result_hover") : QStringLiteral("result"), std::move(bloc));
  }

  // An older record: no generate-again; the strip's tile under the pointer shows its delete icon.
  {
    auto bloc = startedBloc(launchArgs(current, "2000"));
    CropImageState& s = bloc->cropState();
    s.currentState = 1;
    s.currentChooseItem = history.data.list.last();
    s.result = history.data.list.first();
    shoot(QStringLiteral("history"), std::move(bloc), [](crop_image::CropImageView& view) {
      view.panel()->bloc()->state()->hoverIndex = 0;
      view.panel()->refresh();
    });
  }

  // Opened without a usable selection: no editor.
  history.data.list.clear();
  shoot(QStringLiteral("no_selection"), startedBloc(Json{{"params", Json::object()}}));
  history.prompt.clear();
}

}  // namespace gallery_crop_image
