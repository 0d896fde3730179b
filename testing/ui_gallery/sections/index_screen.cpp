#include <QDir>
#include <QEnterEvent>
#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include "app/ai_engine/ai_engine_item_entity.h"
#include "app/ai_engine/ai_factory.h"
#include "app/ai_engine/panel/ai_panel_manager.h"
#include "app/plateform_adapter/screen_adapter2.h"
#include "app/ui/index/image_gen_item_page.h"
#include "app/ui/index/index_bloc.h"
#include "app/ui/index/index_view.h"
#include "app/utils/overlay_host.h"
#include "app/widgets/reorderable_grid/reorderable_animated_opacity.h"
#include "foundation/base/async.h"
#include "foundation/services_wrapper/services_factory.h"
#include "foundation/storage_wrapper/sp.h"
#include "testing/ui_gallery/gallery.h"

// Each section keeps its helpers to itself, so the sections can share one compile unit.
namespace gallery_index_screen {

using ui_gallery::Gallery;

namespace {

// The index page as the main frame shows it: the main window's width, below its title bar.
constexpr QSize kIndexPageSize{350, 640};
constexpr double kMainWindowFactor = 0.7;

// A generated picture: a colourful gradient with a light disc, so a tile shows what it crops.
QString writeResult(const QDir& folder, const QString& name, QColor from, QColor to) {
  QImage image(512, 512, QImage::Format_ARGB32);
  QPainter painter(&image);
  QLinearGradient fill(0, 0, 512, 512);
  fill.setColorAt(0, from);
  fill.setColorAt(1, to);
  painter.fillRect(image.rect(), fill);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setBrush(QColor(255, 255, 255, 150));
  painter.setPen(Qt::NoPen);
  painter.drawEllipse(QPointF(300, 220), 120, 120);
  painter.end();
  const QString path = folder.filePath(name);
  image.save(path, "PNG");
  return path;
}

ImageListItem resultRecord(const QString& pid, const QString& path) {
  ImageListItem item;
  item.pid = pid;
  item.params.pid = pid;
  item.params.type = AIOperateKey::text_to_pic;
  item.params.output_folder = QFileInfo(path).absolutePath() + QLatin1Char('/');
  item.params.ai_file_name = QFileInfo(path).fileName();
  item.psConfig.pos_ui = {0.0, 0.0};
  item.psConfig.pos_ui_size = {512.0, 512.0};
  return item;
}

std::shared_ptr<ai_engine::AIEngineItemEntity> engineEntry(const char* engine, const QString& id) {
  return std::make_shared<ai_engine::AIEngineItemEntity>(
      ai_engine::AIEngineItemEntity::newDefEntity(true, QString::fromLatin1(engine), id));
}

// Shows the page in a window of its own with the bloc in a given state, lets `act` finish the
// scene, and writes the window.
void shotIndex(Gallery& gallery, const QString& name, const std::function<void(IndexBloc&, AIPanelManager&)>& setUp,
               const std::function<void(IndexView&)>& act = {}) {
  auto& screen = plateform_adapter::ScreenAdapter2::instance();
  const double savedFactor = screen.uiFactor();
  screen.setUiFactor(kMainWindowFactor);
  AIPanelManager& panel = AIPanelManager::instance();
  panel.aiParams = AIParamsEntity();
  panel.imgList.clear();
  panel.showGenAgain = false;
  panel.setGenState(EnumAIState::Normal);
  panel.genProgress = 0;
  panel.speedTip = AIPanelManager::kSpeedTip;

  IndexBloc bloc(router_wrapper::RouteSettings{QStringLiteral("index"), Json()});
  IndexState& state = *bloc.state();
  state.viewStat = bramble::ViewStat::INITED;
  state.connState = AIConnState::connected;
  state.widthEditCtrl->setText(QStringLiteral("512"));
  state.heightEditCtrl->setText(QStringLiteral("768"));
  setUp(bloc, panel);

  auto* window = new QWidget();
  QFont font = window->font();
  font.setFamily(QStringLiteral("ComicNeue"));
  window->setFont(font);
  window->resize(kIndexPageSize);
  installOverlay(window);
  auto* layout = new QVBoxLayout(window);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* view = new IndexView(bloc, window);
  layout->addWidget(view);
  window->show();
  bloc.refresh();
  Gallery::wait(80);
  if (act) act(*view);
  Gallery::wait(150);
  gallery.shotWindow(name, window);
  delete window;
  bloc.close();
  panel.setGenState(EnumAIState::Normal);
  panel.imgList.clear();
  screen.setUiFactor(savedFactor);
}

void scrollToEnd(IndexView& view) {
  auto* list = view.findChild<QScrollArea*>(QStringLiteral("indexList"));
  list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
}

}  // namespace

UI_GALLERY_SECTION(index_screen) {
  if (!services_factory::isRegistered<storage_wrapper::SP>()) {
    base::runToCompletion(storage_wrapper::SP::init(QStringLiteral("gallery")));
    services_factory::register_<storage_wrapper::SP>([] { return std::make_shared<storage_wrapper::SP>(); });
  }
  QTemporaryDir pictures;
  const QDir folder(pictures.path());
  const QString first =
      writeResult(folder, QStringLiteral("a.png"), QColor(0x1E, 0x3C, 0x72), QColor(0xE9, 0x4E, 0x77));
  const QString second =
      writeResult(folder, QStringLiteral("b.png"), QColor(0x0F, 0x9B, 0x8E), QColor(0xF7, 0xD0, 0x8A));
  const QString third =
      writeResult(folder, QStringLiteral("c.png"), QColor(0x5A, 0x87, 0xFE), QColor(0x04, 0xF1, 0xF4));

  const auto sdEngine = [](IndexBloc& bloc) {
    bloc.state()->curEngineCfg =
        engineEntry(ai_engine::AIEngineItemEntity::kEngineStableDiffusion, QStringLiteral("7"));
    bloc.state()->curEngineCfg->nickname = QStringLiteral("Stable Diffusion");
  };

  shotIndex(gallery, QStringLiteral("idle"), [&](IndexBloc& bloc, AIPanelManager&) { sdEngine(bloc); });

  shotIndex(gallery, QStringLiteral("no_engine"),
            [](IndexBloc& bloc, AIPanelManager&) { bloc.state()->connState = AIConnState::disconnected; });

  shotIndex(gallery, QStringLiteral("generating"), [&](IndexBloc& bloc, AIPanelManager& panel) {
    auto entry = engineEntry(ai_engine::AIEngineItemEntity::kEngineServer,
                             QString::fromLatin1(ai_engine::AIEngineItemEntity::kTrialEngineId));
    bloc.state()->curEngineCfg = entry;
    bloc.state()->aiEngine = ai_engine::AIFactory::obtainEngine(entry);
    panel.aiParams.operation = AIOperateKey::repaint;
    panel.setGenState(EnumAIState::Generating);
    panel.genProgress = 0.45;
    panel.speedTip = AIPanelManager::kSpeedTip;
  });

  shotIndex(gallery, QStringLiteral("queued"), [&](IndexBloc& bloc, AIPanelManager& panel) {
    sdEngine(bloc);
    panel.aiParams.operation = AIOperateKey::non_destructive;
    panel.setGenState(EnumAIState::Sorting);
    panel.genProgress = -1;
    panel.sortingTime = QStringLiteral("2min");
  });

  shotIndex(
      gallery, QStringLiteral("results"),
      [&](IndexBloc& bloc, AIPanelManager& panel) {
        sdEngine(bloc);
        panel.showGenAgain = true;
        panel.imgList = {resultRecord(QStringLiteral("3"), third), resultRecord(QStringLiteral("2"), second),
                         resultRecord(QStringLiteral("1"), first)};
      },
      [](IndexView& view) {
        scrollToEnd(view);
        if (!view.tiles().empty()) {
          ImageGenItemPage* tile = view.tiles().front();
          QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
          QCoreApplication::sendEvent(tile->view(), &enter);
        }
        // New tiles fade in; the picture shows them once they are fully there.
        Gallery::wait(widgets::ReorderableAnimatedOpacity::kFadeMs + 200);
        scrollToEnd(view);
      });

  shotIndex(gallery, QStringLiteral("push_image"), [&](IndexBloc& bloc, AIPanelManager& panel) {
    sdEngine(bloc);
    panel.setGenState(EnumAIState::PushImage);
  });

  // One hovered tile large enough to judge its icons.
  {
    auto& screen = plateform_adapter::ScreenAdapter2::instance();
    const double savedFactor = screen.uiFactor();
    screen.setUiFactor(1.0);
    AIPanelManager& panel = AIPanelManager::instance();
    panel.imgList = {resultRecord(QStringLiteral("9"), first)};
    IndexBloc bloc(router_wrapper::RouteSettings{QStringLiteral("index"), Json()});
    auto* tile = new ImageGenItemPage(bloc.state(), &bloc, panel.imgList.front());
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(tile->view(), &enter);
    gallery.shot(QStringLiteral("tile_hovered"), tile, QSize(203, 203));
    bloc.close();
    panel.imgList.clear();
    screen.setUiFactor(savedFactor);
  }
}

}  // namespace gallery_index_screen
