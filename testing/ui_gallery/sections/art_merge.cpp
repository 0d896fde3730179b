// The style-fusion window in its main states: fresh (the placeholder), choosing a style, generating,
// a result with its insert layer, comparing with the source, and a fusion record chosen in the
// record tab. Pictures are painted into a temporary folder; no peer is needed.
#include <cmath>
#include <memory>

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QTemporaryDir>

#include "app/ai_engine/panel/ai_panel_manager.h"
#include "app/manager/art_style_manager.h"
#include "app/multi_window/multi_window_service.h"
#include "app/multi_window/tool_window_client.h"
#include "app/multi_window/window_controller.h"
#include "app/tool_windows/art_merge/art_merge_view.h"
#include "app/widgets/common/units.h"
#include "foundation/base/json.h"
#include "foundation/services_wrapper/services_factory.h"
#include "testing/ui_gallery/gallery.h"

// Each section keeps its helpers to itself, so the sections can share one compile unit.
namespace gallery_art_merge {

namespace {

using art_merge::ArtMergeBloc;

// A landscape-like picture: sky, sun and hills in the given tones.
void paintPicture(const QString& path, QSize size, QColor sky, QColor ground) {
  // The sky is a gradient from a lighter tone down to the given tone, with a sun 70 % across and
  // 30 % down whose radius is 8 % of the width.
  QImage image(size, QImage::Format_RGB32);
  QPainter p(&image);
  QLinearGradient g(0, 0, 0, size.height());
  g.setColorAt(0, sky.lighter(140));
  g.setColorAt(1, sky);
  p.fillRect(image.rect(), g);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(255, 220, 120));
  p.drawEllipse(QPointF(size.width() * 0.7, size.height() * 0.3), size.width() * 0.08, size.width() * 0.08);
  p.setBrush(ground);
  QPainterPath hills;
  hills.moveTo(0, size.height());
  for (int x = 0; x <= size.width(); x += 8) {
    // The hill line sits at 65 % of the height and swings by 8 %, sampled every 8 px. For example,
    // at x = 256 on a 512-wide image, sin(4.5) ≈ -0.98, which puts the line at about 293 px.
    hills.lineTo(x, size.height() * (0.65 + 0.08 * std::sin(x / double(size.width()) * 9)));
  }
  // Closing the path down to the bottom corners makes it a filled area below the line.
  hills.lineTo(size.width(), size.height());
  p.drawPath(hills);
  p.end();
  image.save(path);
}

// Each entry holds one picture's panel state, whether it has a result, and the hover and compare
// values copied into the bloc's state.
struct Screen {
  const char* name;
  EnumAIState genState;
  bool withResult;
  int onMouse;
  int resultHover;
  int compare;
  bool record;
};

}  // namespace

UI_GALLERY_SECTION(art_merge) {
  // A tool-window client with id 40 is registered only when the scope has no multi-window service
  // yet.
  if (!services_factory::isRegistered<multi_window::MultiWindowService>()) {
    services_factory::registerInstance<multi_window::MultiWindowService>(
        std::make_shared<multi_window::ToolWindowClient>(40, QStringLiteral("ui-gallery-no-hub"), QString()));
  }
  QTemporaryDir dir;
  const QString folder = dir.path() + QLatin1Char('/');
  // The source, AI result and style pictures all go into the folder that params.output_folder
  // names.
  paintPicture(folder + "ori.png", {512, 512}, QColor(70, 130, 180), QColor(60, 110, 60));
  paintPicture(folder + "ai.png", {512, 512}, QColor(200, 120, 80), QColor(90, 60, 110));
  paintPicture(folder + "style.png", {400, 400}, QColor(30, 30, 60), QColor(200, 200, 220));

  Params params;
  params.pid = QStringLiteral("1700000000000");
  params.type = AIOperateKey::art_fusion;
  params.output_folder = folder;
  params.origin_file_name = QStringLiteral("ori.png");
  params.ai_file_name = QStringLiteral("ai.png");
  PSConfig config;
  config.size_ai = {512, 512};
  config.pos_ui_size = {682, 682};
  const Json arguments{
      {"img", (folder + "ori.png").toStdString()}, {"params", params.toJson()}, {"psConfig", config.toJson()}};

  // The operation callback is empty, so anything the view asks of its window is dropped; id 40
  // matches the client registered above.
  auto controller = std::make_shared<multi_window::WindowController>(40, [](const multi_window::WindowOperation&) {});
  // scale stays alive for the whole loop; the tool window's factor holds until the section ends,
  // when its destructor restores the components' scale.
  const auto scale = ui_gallery::WindowScale::toolWindow(multi_window::EnumWindow::ART_MERGE);
  const QSize size = scale.windowSize();
  const std::vector<Screen> screens = {
      {"empty", EnumAIState::Normal, false, 0, 0, 0, false},
      {"choosing", EnumAIState::Normal, false, 1, 0, 0, false},
      {"generating", EnumAIState::Generating, false, 0, 0, 0, false},
      {"result", EnumAIState::PushImage, true, 0, 1, 0, false},
      {"comparing", EnumAIState::PushImage, true, 0, 0, 1, false},
      {"history", EnumAIState::Normal, false, 0, 0, 0, true},
  };
  for (const Screen& screen : screens) {
    // A new bloc for each picture keeps one screen's state from carrying into the next.
    auto bloc = std::make_unique<ArtMergeBloc>(router_wrapper::RouteSettings{QStringLiteral("ART_MERGE"), arguments});
    auto& s = bloc->artState();
    // These fields are set before the view is built, because the view reads them at construction.
    s.viewStat = bramble::ViewStat::INITED;
    s.connState = ai_base::AIConnState::connected;
    // Only "empty" is left without a chosen style, so it shows the placeholder.
    if (screen.name != std::string("empty")) {
      PicItem style;
      style.img = folder + "style.png";
      style.isLocalPick = true;
      *s.moreStyleItem = style;
    }
    s.onMouseState = screen.onMouse;
    s.resultLayerOnMouseState = screen.resultHover;
    s.compareState = screen.compare;
    // The result and history screens share one record, built from the same params and config.
    if (screen.withResult) s.result = ImageListItem{params.pid, params, false, config};
    AIPanelManager& panel = bloc->panel();
    panel.setGenState(screen.genState);
    panel.genProgress = 0.42;
    ArtStyleManager& manager = ArtStyleManager::instance();
    // The style manager is a shared instance, so its record is cleared first. Tab 1 and a record
    // are set only for the history screen.
    manager.currentTab = screen.record ? 1 : 0;
    manager.currentHistoryItem.reset();
    manager.currentPid.clear();
    if (screen.record) {
      manager.currentHistoryItem = ImageListItem{params.pid, params, false, config};
      manager.currentPid = params.pid;
    }
    gallery.shot(QString::fromLatin1(screen.name), new art_merge::ArtMergeView(controller, bloc.get()), size,
                 ui_gallery::Gallery::defaultBackground(), 300);
    // Shared state is undone after each shot: the panel's scheduled work is cancelled and its
    // state reset, and the manager's record and tab are cleared before the bloc closes.
    panel.schedulerX.cancel();
    panel.setGenState(EnumAIState::Normal);
    manager.currentHistoryItem.reset();
    manager.currentPid.clear();
    manager.currentTab = 0;
    bloc->close();
  }
}

}  // namespace gallery_art_merge
