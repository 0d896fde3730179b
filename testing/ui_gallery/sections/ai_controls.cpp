/*
 * Draws the shared AI tool-window controls in their states: the loading overlay for a local and a
 * server engine, the generate button through the panel states, and the tab bar, insert buttons,
 * arrows, main button and rendered images. A bloc that does nothing supplies the state the
 * controls read, and a painted gradient in a temporary folder serves as the picture. The shared
 * panel manager's generation state and progress are set before each shot, because the controls
 * read them when they are built.
 */
#include <QHBoxLayout>
#include <QPainter>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include "app/ai_engine/ai_engine_item_entity.h"
#include "app/ai_engine/ai_factory.h"
#include "app/ai_engine/panel/ai_panel_manager.h"
#include "app/l10n/i18n.h"
#include "app/tool_windows/ai_base/ai_controls.h"
#include "app/tool_windows/ai_base/base_ai_bloc.h"
#include "testing/ui_gallery/gallery.h"

// Each section keeps its helpers to itself, so the sections can share one compile unit.
namespace gallery_ai_controls {

namespace {

// A concrete state type lets the bloc be built on BaseAIState without a real window.
class GalleryAIState : public bramble::CloneableState<GalleryAIState, ai_base::BaseAIState> {};

// Only draws: nothing is tapped in the gallery.
class GalleryAIBloc : public ai_base::BaseAIBloc {
 public:
  // Every override is empty, so building controls on this bloc starts no generation, configuration
  // or refresh.
  GalleryAIBloc() : BaseAIBloc(std::make_shared<GalleryAIState>()) {}

 protected:
  AIOperateKey windowOperation() const override { return AIOperateKey::art_fusion; }
  QCoro::Task<void> preparedGenerate(bool) override { co_return; }
  void initGenerateConfig(Json&) override {}
  void onGenerateSuc() override {}
  void refresh() override {}
};

// A colourful picture, so the blur over it can be seen.
QString writeSample(const QTemporaryDir& dir) {
  // The image is 300 by 400, the same size the loading overlays are given below.
  QImage image(300, 400, QImage::Format_ARGB32);
  QPainter painter(&image);
  QLinearGradient sky(0, 0, 300, 400);
  sky.setColorAt(0, QColor(0xe0, 0x60, 0x90));
  sky.setColorAt(1, QColor(0x30, 0x90, 0xe0));
  painter.fillRect(image.rect(), sky);
  painter.setBrush(QColor(0xff, 0xe0, 0x66));
  painter.setPen(Qt::NoPen);
  painter.drawEllipse(QPointF(150, 160), 80, 80);
  painter.end();
  const QString path = dir.filePath(QStringLiteral("sample.png"));
  // The path is valid only while dir exists; the section keeps dir alive until its last shot.
  image.save(path);
  return path;
}

void useEngine(ai_base::BaseAIState& state, bool server) {
  auto entity = std::make_shared<ai_engine::AIEngineItemEntity>();
  // The flag chooses between the engine name the factory treats as the server engine and a local
  // stable_diffusion engine.
  entity->engine =
      server ? QString::fromLatin1(ai_engine::AIEngineItemEntity::kEngineServer) : QStringLiteral("stable_diffusion");
  state.aiEngine = std::shared_ptr<ai_engine::AbsAIEngine>(ai_engine::AIFactory::obtainEngine(entity));
}

// The panel manager is one shared instance, so each control built afterwards sees the state last
// set here.
void setPanel(EnumAIState state, double progress) {
  AIPanelManager::instance().setGenState(state);
  AIPanelManager::instance().genProgress = progress;
}

QWidget* centred(QWidget* control) {
  auto* box = new QWidget();
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(10, 10, 10, 10);
  // The control is centred with a 10 px margin, so a small button has room around it in the
  // picture.
  layout->addWidget(control, 0, Qt::AlignCenter);
  return box;
}

}  // namespace

UI_GALLERY_SECTION(ai_controls) {
  QTemporaryDir dir;
  const QString sample = writeSample(dir);
  GalleryAIBloc bloc;
  auto& state = *bloc.state();
  // This is the queue text the server overlay shows, formatted with 3 minutes.
  AIPanelManager::instance().sortingTime = I18N::textFormat(LangKey::xxx_min, QStringLiteral("3"));

  useEngine(state, false);
  setPanel(EnumAIState::Generating, 0.425);
  // The overlay shots use a black background and let animations run for 150 ms instead of the
  // default 60 ms.
  gallery.shot("loading_local", ai_base::AILoadingUI(&bloc, QSizeF(300, 400), sample, {300, 400}, state), QSize(),
               Qt::black, 150);
  setPanel(EnumAIState::Uploading, 0);
  gallery.shot("loading_uploading", ai_base::AILoadingUI(&bloc, QSizeF(300, 400), sample, {300, 400}, state), QSize(),
               Qt::black, 150);
  useEngine(state, true);
  setPanel(EnumAIState::Sorting, -1);
  // longTimeTip is set for this one shot only and cleared right after it.
  state.longTimeTip = true;
  gallery.shot("loading_server_queue_slow", ai_base::AILoadingUI(&bloc, QSizeF(300, 400), sample, {300, 400}, state),
               QSize(), Qt::black, 150);
  state.longTimeTip = false;
  setPanel(EnumAIState::Generating, 0.6);
  // With no picture and a zero size, only the overlay is drawn, in a square that follows the
  // screen scale through scaled().
  gallery.shot("loading_server", ai_base::AILoadingUI(&bloc, std::nullopt, "", {0, 0}, state), gallery.scaled(300, 300),
               Qt::black, 150);

  setPanel(EnumAIState::Normal, 0);
  gallery.shot("generate_ready", centred(ai_base::generateAIButton(&bloc)));
  setPanel(EnumAIState::Uploading, 0);
  gallery.shot("generate_uploading", centred(ai_base::generateAIButton(&bloc)));
  setPanel(EnumAIState::Generating, 0.4);
  gallery.shot("generate_progress", centred(ai_base::generateAIButton(&bloc)));
  setPanel(EnumAIState::Sorting, 0);
  gallery.shot("generate_sorting", centred(ai_base::generateAIButton(&bloc)));
  // The state returns to Normal so later controls do not pick up the sorting state.
  setPanel(EnumAIState::Normal, 0);

  gallery.shot("tab_bar", ai_base::getAIWinTapBar(0, {LangKey::art_merge, LangKey::expand_pic}, [](int) {}),
               gallery.scaled(330, 41));
  gallery.shot("insert_enabled", centred(ai_base::InsertBtn(true, [] {})), gallery.scaled(240, 90));
  gallery.shot("insert_grey", centred(ai_base::InsertBtn(false, [] {})), gallery.scaled(240, 90));
  // Both arrows sit in one row at their size hints.
  auto* arrows = new QWidget();
  auto* row = new QHBoxLayout(arrows);
  row->addWidget(ai_base::Arrow(true, [] {}));
  row->addWidget(ai_base::Arrow(false, [] {}));
  gallery.shot("arrows", arrows);
  gallery.shot("main_button",
               centred(ai_base::getWinMainBtn(I18N::text(LangKey::cancel), {150, 44}, {4, 4, 4, 4}, [] {})));
  // The picture's own size, which follows the scale.
  gallery.shot("render_contain", ai_base::RenderImage(sample, {200, 120}));
  // An empty path shows how the control draws when it has nothing to load.
  gallery.shot("render_empty", ai_base::RenderImage("", {80, 80}));
}

}  // namespace gallery_ai_controls
