#include <QApplication>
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
#include "app/global/build_config.h"
#include "app/grpc/grpc_channel.h"
#include "app/grpc/jsx_client.h"
#include "app/ps/ps_client.h"
#include "app/ps/ps_code.h"
#include "app/theme/theme.h"
#include "app/ui/index/generation_request.h"
#include "app/ui/index/image_gen_item_page.h"
#include "app/ui/index/index_bloc.h"
#include "app/ui/index/index_view.h"
#include "app/widgets/common/units.h"
#include "app/widgets/dropdown_btn/dropdown_btn.h"
#include "app/widgets/reorderable_grid/reorderable_animated_opacity.h"
#include "app/widgets/ui_services/overlay_host.h"
#include "foundation/base/async.h"
#include "foundation/services_wrapper/services_factory.h"
#include "foundation/storage_wrapper/sp.h"
#include "testing/fake_ps_plugin/fake_jsx_plugin.h"
#include "testing/ui_gallery/gallery.h"

// Each section keeps its helpers to itself, so the sections can share one compile unit.
namespace gallery_index_screen {

using ui_gallery::Gallery;

namespace {

// The index page as the main frame shows it: right of the menu, below the title bar.
QSize indexPageSize(const ui_gallery::WindowScale& scale) {
  return scale.windowSize() -
         QSize(widgets::sdPx(theme::frame::metrics::navWidth), widgets::sdPx(theme::frame::metrics::bodyTop));
}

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

// A result record as a text-to-picture generation of the index screen leaves it, made by the same
// steps: the generation's export folder and request, the selection's configuration as Photoshop
// answers the getConfig command through the window's runner (the plug-in stand-in on loopback, its
// document 1024 x 768 with a 512 x 512 selection at 100, 50), and the engine's 512 x 512 picture
// saved in the folder.
class ResultMaker {
 public:
  ResultMaker() {
    savedReleaseMode_ = BuildConfig::get().isReleaseMode;
    // The runner takes its scripts from the program's own assets.
    BuildConfig::mutableForTests().isReleaseMode = false;
    ps_link::RegisterJsxClient(ps_link::NewGrpcChannel(QStringLiteral("127.0.0.1"), plugin().port()));
    RegisterPSClient(PsLoginSource{[] { return BaseInfo(); }, [] { return QString(); }},
                     PSClientTimings{.pollIntervalMs = 20, .callbackDeadlineMs = 5000});
  }
  ~ResultMaker() { BuildConfig::mutableForTests().isReleaseMode = savedReleaseMode_; }

  ImageListItem make(const QString& pid, QColor from, QColor to) {
    PSClient& ps = services_factory::of<PSClient>();
    const QString folder = base::runToCompletion(ps.getOutputFolder(pid));
    AIParamsEntity params;
    params.operation = AIOperateKey::text_to_pic;
    PSCmdEntity command(EnumPSCmd::getConfig, generation_request::makeParams(params, pid, folder));
    const std::optional<PSCmdResponseEntity> answer = base::runToCompletion(ps.doCommand(command));
    if (!answer || answer->code != PSCode::kSuccess)
      qWarning("getConfig failed for the gallery's result %s", qPrintable(pid));
    const std::optional<PSConfig> config =
        base::runToCompletion(ps.getPSConfig(folder + QString::fromLatin1(generation_request::kConfigFile)));
    writeResult(QDir(folder), QString::fromLatin1(generation_request::kAiFile), from, to);
    ImageListItem item;
    item.pid = pid;
    item.params = command.params;
    item.psConfig = config.value_or(PSConfig());
    return item;
  }

 private:
  // One stand-in for the whole run: the runner's channel keeps its port.
  static fake_ps_plugin::FakeJsxPlugin& plugin() {
    static fake_ps_plugin::FakeJsxPlugin instance;
    static const bool listening = instance.start();
    if (!listening) qWarning("the plug-in stand-in cannot listen");
    return instance;
  }
  bool savedReleaseMode_ = true;
};

std::shared_ptr<ai_engine::AIEngineItemEntity> engineEntry(const char* engine, const QString& id) {
  return std::make_shared<ai_engine::AIEngineItemEntity>(
      ai_engine::AIEngineItemEntity::newDefEntity(true, QString::fromLatin1(engine), id));
}

// Shows the page in a window of its own with the bloc in a given state, lets `act` finish the
// scene, and writes the window, with any menu `act` opened drawn over it where the screen shows it.
void shotIndex(Gallery& gallery, const QString& name, const std::function<void(IndexBloc&, AIPanelManager&)>& setUp,
               const std::function<void(IndexView&)>& act = {}) {
  const auto scale = ui_gallery::WindowScale::mainWindow();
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
  window->resize(indexPageSize(scale));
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
  QList<QWidget*> popups;
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (top != window && top->isVisible() && top->windowType() == Qt::Popup) popups << top;
  }
  gallery.shotScreen(name, window, popups);
  for (QWidget* popup : popups) popup->close();
  Gallery::wait(20);
  delete window;
  bloc.close();
  panel.setGenState(EnumAIState::Normal);
  panel.imgList.clear();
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
  ResultMaker results;
  const ImageListItem first =
      results.make(QStringLiteral("gallery-1"), QColor(0x1E, 0x3C, 0x72), QColor(0xE9, 0x4E, 0x77));
  const ImageListItem second =
      results.make(QStringLiteral("gallery-2"), QColor(0x0F, 0x9B, 0x8E), QColor(0xF7, 0xD0, 0x8A));
  const ImageListItem third =
      results.make(QStringLiteral("gallery-3"), QColor(0x5A, 0x87, 0xFE), QColor(0x04, 0xF1, 0xF4));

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
        panel.imgList = {third, second, first};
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

  // The operation dropdown open over the page, its shadow on what lies beneath.
  shotIndex(
      gallery, QStringLiteral("operation_menu_open"), [&](IndexBloc& bloc, AIPanelManager&) { sdEngine(bloc); },
      [](IndexView& view) {
        if (auto* dropdown = view.findChild<widgets::DropdownBtn*>(QStringLiteral("operationDropdown")))
          dropdown->showMenu();
      });

  shotIndex(gallery, QStringLiteral("push_image"), [&](IndexBloc& bloc, AIPanelManager& panel) {
    sdEngine(bloc);
    panel.setGenState(EnumAIState::PushImage);
  });

  // One hovered tile, at the main window's scale as the grid shows it.
  {
    const auto scale = ui_gallery::WindowScale::mainWindow();
    AIPanelManager& panel = AIPanelManager::instance();
    panel.imgList = {first};
    IndexBloc bloc(router_wrapper::RouteSettings{QStringLiteral("index"), Json()});
    auto* tile = new ImageGenItemPage(bloc.state(), &bloc, panel.imgList.front());
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(tile->view(), &enter);
    gallery.shot(QStringLiteral("tile_hovered"), tile,
                 QSize(widgets::sdPx(theme::index::metrics::tile), widgets::sdPx(theme::index::metrics::tile)));
    bloc.close();
    panel.imgList.clear();
  }
}

}  // namespace gallery_index_screen
