// The index screen's results and generation controls: the again row, the grid of result tiles, the
// tip bar and the generate button.
#include <utility>

#include <QHBoxLayout>
#include <QScrollBar>
#include <QVBoxLayout>

#include "app/ai_engine/panel/ai_panel_manager.h"
#include "app/l10n/i18n.h"
#include "app/manager/ali_log.h"
#include "app/theme/theme.h"
#include "app/ui/index/image_gen_item_page.h"
#include "app/ui/index/index_bloc.h"
#include "app/ui/index/index_view.h"
#include "app/ui/index/index_view_parts.h"
#include "app/utils/launch_web.h"
#include "app/widgets/buttons/button_widgets.h"
#include "app/widgets/common/units.h"
#include "app/widgets/dialogs/help_doc.h"
#include "app/widgets/dialogs/tip_dialog_widgets.h"
#include "app/widgets/fonts/font_style.h"
#include "app/widgets/image_loader/asset_image.h"
#include "app/widgets/image_loader/tip_title.h"
#include "app/widgets/reorderable_grid/reorderable_builder.h"
#include "app/widgets/reorderable_grid/reorderable_grid_view.h"
#include "app/widgets/ui_services/uix.h"
#include "foundation/base/async.h"
#include "foundation/log_wrapper/log_x.h"
#include "foundation/services_wrapper/services_factory.h"
#include "foundation/widget_collections/scale_tap.h"

using namespace index_view_parts;
using l10n::LangImgKey;
using l10n::LangKey;
using widgets::sdPx;
using widgets::themeColor;

namespace {

namespace tm = theme::index::metrics;
namespace tc = theme::index::colors;

// The sections of the online help that the tip bar's link opens.
constexpr char kUpscalingHelpAnchor[] = "lossless-upscaling";
constexpr char kSpeedHelpAnchor[] = "generation-speed";

// True only when the state has an engine with an entity whose engine field is the server kind; a
// missing engine or entity counts as not server.
bool isServerEngine(const IndexState& state) {
  return state.aiEngine && state.aiEngine->entity &&
         state.aiEngine->entity->engine == QLatin1String(ai_engine::AIEngineItemEntity::kEngineServer);
}

// The tip speaks of the generation on its way: a connection check meanwhile may have made another
// engine current, which that generation does not run on.
bool tipsForServer(const IndexBloc& bloc, const IndexState& state) {
  // A generation still under way decides by the engine it started on; once none is active, the
  // currently selected engine decides.
  const std::shared_ptr<const GenerationRun> running = bloc.lastGeneration();
  if (running && running->isActive()) return running->isServer;
  return isServerEngine(state);
}

}  // namespace

// ---- Again row -------------------------------------------------------------------------------

QWidget* IndexView::buildAgainRow() {
  // The tip title sits at the left and the stretch pushes the again tap to the right end of the
  // row.
  auto* block = new PanelBlock(tm::rowGap);
  auto* row = new QWidget;
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(0, 0, 0, 0);
  line->addWidget(widgets::tipTitle(I18N::text(LangKey::generate_image), I18N::text(LangKey::generate_image_prompts)));
  line->addStretch(1);
  auto* face = new QWidget;
  auto* faceRow = new QHBoxLayout(face);
  faceRow->setContentsMargins(0, 0, 0, 0);
  faceRow->setSpacing(sdPx(tm::buttonLoadingGap));
  auto* icon = new widgets::AssetImage(I18N::img(LangImgKey::ic_again), QSizeF(sd(tm::againIcon), sd(tm::againIcon)));
  icon->setFixedSize(sdPx(tm::againIcon), sdPx(tm::againIcon));
  faceRow->addWidget(icon);
  faceRow->addWidget(text(LangKey::generate_again, textStyle(tc::text, tm::textSize), Qt::AlignCenter));
  // The tap wraps the icon and label together; updateResults shows or hides it from showGenAgain.
  againButton_ = new widget_collections::CommonTap([this] { onAgainTap(); }, face);
  againButton_->setObjectName(QStringLiteral("againButton"));
  line->addWidget(againButton_);
  block->add(row);
  return block;
}

void IndexView::onAgainTap() {
  // The usage value names the current operation, as "type - " followed by the operation's key
  // text.
  const QString value = QStringLiteral("type - ") + aiOperateKeyText(panel_.aiParams.operation);
  // The usage log may not be registered yet; the tap is then only logged locally, and the again
  // event below is sent either way.
  if (services_factory::isRegistered<AliLog>()) {
    services_factory::of<AliLog>().Send(QStringLiteral("generate_again"), value);
  } else {
    LogX::w(QStringLiteral("usage log not ready, dropped: generate_again ") + value);
  }
  bloc_.add(AICreateAgainEvent{});
}

// ---- Result grid -----------------------------------------------------------------------------

QWidget* IndexView::buildResultGrid() {
  // The placeholder is one tile in size with the gallery icon centred; updateResults shows it
  // instead of the grid while the image list is empty.
  auto* block = new PanelBlock(tm::rowGap);
  gridPlaceholder_ = new FieldBox(tc::field, tm::tileRadius);
  gridPlaceholder_->setObjectName(QStringLiteral("resultPlaceholder"));
  gridPlaceholder_->setFixedSize(sdPx(tm::tile), sdPx(tm::tile));
  auto* centre = new QVBoxLayout(gridPlaceholder_);
  auto* gallery = new widgets::AssetImage(I18N::img(LangImgKey::ic_gallery),
                                          QSizeF(sd(tm::placeholderIcon), sd(tm::placeholderIcon)));
  gallery->setFixedSize(sdPx(tm::placeholderIcon), sdPx(tm::placeholderIcon));
  centre->addWidget(gallery, 0, Qt::AlignCenter);
  block->add(gridPlaceholder_);

  // The 2 here must agree with fitGridHeight, which counts rows of two and sizes each row as high
  // as a cell is wide.
  gridView_ = new widgets::ReorderableGridView(2, 1.0, sdPx(tm::gridSpacing));
  // The list scrolls; the grid shows all its rows.
  gridView_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The page shows through. A style sheet would do it too, but every tile moved into the grid
  // would then be restyled, its whole subtree, on each rebuild.
  gridView_->viewport()->setAutoFillBackground(false);
  gridView_->widget()->setAutoFillBackground(false);
  widgets::ReorderableBuilder::Settings settings;
  settings.enableDraggable = true;
  settings.enableLongPress = true;
  settings.longPressDelayMs = 500;
  settings.enableScrollingWhileDragging = true;
  settings.automaticScrollExtent = 80;
  const QPointer<widgets::ReorderableGridView> grid = gridView_;
  // The builder's content is the grid view itself, given the children in the order the builder
  // hands over.
  settings.builder = [grid](const QList<QWidget*>& children) -> QWidget* {
    grid->setChildren(children);
    return grid;
  };
  // A drag that ends in a new order comes back through onReorder, which brings the image list into
  // line with it.
  settings.onReorder = [this](const QList<widgets::OrderUpdateEntity>& moves) { onReorder(moves); };
  gridBuilder_ = new widgets::ReorderableBuilder(std::move(settings));
  gridBuilder_->setObjectName(QStringLiteral("resultGridView"));
  block->add(gridBuilder_);
  return block;
}

// Moves apply in order, each taking an item out and inserting it again, so each later move's
// indices refer to the list as the earlier moves left it. With [A,B,C] and move 0→2: A is taken,
// the list becomes [B,C], and A goes in at 2, giving [B,C,A]. A move outside the list is logged
// and skipped, and the rest still apply.
void IndexView::applyMoves(std::vector<ImageListItem>& list, const QList<widgets::OrderUpdateEntity>& moves) {
  for (const widgets::OrderUpdateEntity& move : moves) {
    const auto size = static_cast<int>(list.size());
    if (move.oldIndex < 0 || move.oldIndex >= size || move.newIndex < 0 || move.newIndex >= size) {
      LogX::w(
          QStringLiteral("reorder move %1 -> %2 outside a list of %3").arg(move.oldIndex).arg(move.newIndex).arg(size));
      continue;
    }
    ImageListItem item = std::move(list[move.oldIndex]);
    list.erase(list.begin() + move.oldIndex);
    list.insert(list.begin() + move.newIndex, std::move(item));
  }
}

void IndexView::onReorder(const QList<widgets::OrderUpdateEntity>& moves) {
  // The grid already shows the new order; the list follows it and the next build reads it.
  applyMoves(panel_.imgList, moves);
  // The children are rebuilt in the list's new order; items whose tile is missing or already
  // deleted are left out.
  QList<widgets::ReorderableChild> children;
  for (const ImageListItem& item : panel_.imgList) {
    const auto it = tiles_.find(item.pid);
    if (it != tiles_.end() && it->second) children.append({item.pid, it->second.data()});
  }
  gridBuilder_->setChildren(children);
}

// The live tiles in image-list order, skipping items without one.
std::vector<ImageGenItemPage*> IndexView::tiles() const {
  std::vector<ImageGenItemPage*> shown;
  for (const ImageListItem& item : panel_.imgList) {
    const auto it = tiles_.find(item.pid);
    if (it != tiles_.end() && it->second) shown.push_back(it->second.data());
  }
  return shown;
}

void IndexView::updateResults(const IndexState& state) {
  // The again row is shown only while the panel asks for it.
  againButton_->setVisible(panel_.showGenAgain);
  const bool empty = panel_.imgList.empty();
  gridPlaceholder_->setVisible(empty);
  gridBuilder_->setVisible(!empty);

  // One tile per pid, kept while its record stays listed.
  std::map<QString, QPointer<ImageGenItemPage>> kept;
  QList<widgets::ReorderableChild> children;
  // Items with an empty pid get no tile, and a pid listed twice gets a tile only at its first
  // place.
  for (const ImageListItem& item : panel_.imgList) {
    if (item.pid.isEmpty() || kept.count(item.pid)) continue;
    QPointer<ImageGenItemPage> tile;
    if (const auto it = tiles_.find(item.pid); it != tiles_.end()) tile = it->second;
    // A tile that still exists is updated in place; only a pid without one gets a new tile.
    if (tile) {
      tile->setValues(state_, item);
    } else {
      tile = new ImageGenItemPage(state_, &bloc_, item);
    }
    kept[item.pid] = tile;
    children.append({item.pid, tile.data()});
  }
  for (auto& [pid, tile] : tiles_) {
    // Tiles whose pid left the list are deleted later rather than at once, so events still under
    // way for them can finish.
    if (!kept.count(pid) && tile) tile->deleteLater();
  }
  // Only the kept tiles stay in the map, so a later update or reorder sees only tiles that are
  // listed.
  tiles_ = std::move(kept);
  gridBuilder_->setChildren(children);
  Q_UNUSED(state);
  // The height follows the new tile count once the children are set.
  fitGridHeight();
}

// Fixes the builder's height to fit every row, since the grid's own scroll bar is off. Rows are
// (count + 1) / 2, so 3 tiles give 2 rows. At a width of 300 and spacing 10, a cell is (300 - 10)
// / 2 = 145, and the height is 2 × 145 + 1 × 10 = 300. No tiles give 0.
void IndexView::fitGridHeight() {
  if (!gridBuilder_ || !gridView_) return;
  const int count = static_cast<int>(tiles_.size());
  const int rows = (count + 1) / 2;
  const int spacing = sdPx(tm::gridSpacing);
  // Before the first layout the width is 0, so the width of two tiles and one gap stands in for
  // it.
  const int width = gridBuilder_->width() > 0 ? gridBuilder_->width() : sdPx(tm::tile * 2 + tm::gridSpacing);
  const int cell = (width - spacing) / 2;
  gridBuilder_->setFixedHeight(std::max(0, rows * cell + std::max(0, rows - 1) * spacing));
}

// ---- Bottom area: tip bar and generate button ------------------------------------------------

QWidget* IndexView::buildBottomArea() {
  auto* area = new QWidget;
  area->setObjectName(QStringLiteral("indexBottomArea"));
  bottomLayout_ = new QVBoxLayout(area);
  bottomLayout_->setContentsMargins(0, 0, 0, sdPx(tm::buttonBottom));
  bottomLayout_->setSpacing(sdPx(tm::rowGap));

  // The stretches on both sides keep the tip text and its link centred together in the bar.
  tipBar_ = new FieldBox(tc::tipBar, 0);
  tipBar_->setObjectName(QStringLiteral("tipBar"));
  tipBar_->setFixedHeight(sdPx(tm::tipBarHeight));
  auto* row = new QHBoxLayout(tipBar_);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(sdPx(tm::tipBarLinkGap));
  row->addStretch(1);
  tipText_ = new widgets::TextView(QString(), textStyle(tc::text, tm::tipBarText), Qt::AlignCenter);
  tipText_->setObjectName(QStringLiteral("tipText"));
  row->addWidget(tipText_);
  tipLinkText_ = new widgets::TextView(QString(), textStyle(tc::link, tm::tipBarText), Qt::AlignCenter);
  tipLink_ = new widget_collections::CommonTap([this] { openHelp(); }, tipLinkText_);
  tipLink_->setObjectName(QStringLiteral("tipLink"));
  row->addWidget(tipLink_);
  row->addStretch(1);
  bottomLayout_->addWidget(tipBar_);

  // The holder starts empty; updateBottomArea puts the generate button into it and replaces it
  // there.
  buttonHolder_ = new QWidget;
  auto* centre = new QHBoxLayout(buttonHolder_);
  centre->setContentsMargins(0, 0, 0, 0);
  bottomLayout_->addWidget(buttonHolder_);
  return area;
}

void IndexView::openHelp() {
  // The upscaling operation opens the upscaling section of the help; every other operation opens
  // the generation-speed section.
  const bool upscaling = panel_.aiParams.operation == AIOperateKey::non_destructive;
  base::launch(launchWeb(dialogs::help_doc::urlAt(upscaling ? kUpscalingHelpAnchor : kSpeedHelpAnchor)),
               QStringLiteral("open the online help"));
}

void IndexView::updateBottomArea(const IndexState& state) {
  const EnumAIState genState = panel_.genState;
  const bool running = genState == EnumAIState::Generating || genState == EnumAIState::Sorting;
  // The tip bar shows only while generating or sorting, and only when that generation runs on the
  // server.
  tipBar_->setVisible(tipsForServer(bloc_, state) && running);
  tipText_->setText(panel_.speedTip);
  // The link shows only when the tip is exactly the panel manager's speed tip.
  const bool hasLink = panel_.speedTip == AIPanelManager::kSpeedTip;
  tipLink_->setVisible(hasLink);
  tipLinkText_->setText(panel_.aiParams.operation == AIOperateKey::non_destructive
                            ? I18N::text(LangKey::click_find_help) + QStringLiteral(" >")
                            : QStringLiteral("请") + I18N::text(LangKey::click_to_know) + QStringLiteral(" >"));

  const GenerateButtonLook look =
      GenerateButtonLook::of(genState, panel_.aiParams.operation, panel_.genProgress, panel_.sortingTime);
  using Form = GenerateButtonLook::Form;
  // Going from one progress look to another keeps the bar and only feeds it the new progress and
  // text. Every other change rebuilds the button.
  if (hasButtonLook_ && look.form == Form::progress && buttonLook_.form == Form::progress && generateButton_) {
    // The bar stays while only its progress or text change, so its loading dots keep turning.
    auto* tap = static_cast<widget_collections::ScaleTap*>(generateButton_);
    static_cast<GenerateProgressBar*>(tap->child())->setProgress(panel_.genProgress, look.text);
    buttonLook_ = look;
    return;
  }
  // An unchanged look keeps the current button.
  if (hasButtonLook_ && look == buttonLook_ && generateButton_) return;
  buttonLook_ = look;
  hasButtonLook_ = true;
  // The old button goes before its replacement is built. On the first call the pointer is still
  // empty.
  delete generateButton_;
  const Form form = look.form;
  // The form is captured when the button is built, so a tap acts on the look the user saw.
  const auto onTap = [this, form] { onGenerateTap(form); };
  switch (form) {
    case Form::active:
      generateButton_ =
          widgets::ButtonWidgets::primaryActiveButton(look.text, sd(tm::buttonHeight), {}, onTap, sd(tm::buttonWidth));
      break;
    case Form::grey:
      generateButton_ = widgets::ButtonWidgets::primaryNegativeGreyButton(look.text, sd(tm::buttonHeight), {}, onTap,
                                                                          sd(tm::buttonWidth));
      break;
    case Form::progress:
      generateButton_ = new widget_collections::ImageTap(onTap, new GenerateProgressBar(panel_.genProgress, look.text));
      break;
  }
  generateButton_->setObjectName(QStringLiteral("generateButton"));
  // Read by tools that drive the window from outside: whether a tap starts a generation.
  generateButton_->setProperty("offersGenerate", form == Form::active);
  // The new button is added centred to the holder's horizontal layout.
  static_cast<QHBoxLayout*>(buttonHolder_->layout())->addWidget(generateButton_, 0, Qt::AlignHCenter);
}

void IndexView::onGenerateTap(GenerateButtonLook::Form form) {
  using Form = GenerateButtonLook::Form;
  switch (form) {
    case Form::active:
      // A second tap while Photoshop is being checked must not start a second request.
      if (panel_.checkPsState) {
        // While the Photoshop check runs, the tap only shows a toast and sends no event.
        UIX::of().showToast(QStringLiteral("Photoshop检测中"));
        return;
      }
      bloc_.add(AICreateEvent{});
      return;
    case Form::grey:
      // The grey button starts nothing; it only shows the toast about getting the Photoshop area.
      UIX::of().showToastLangFormat(LangKey::obtain_ps_area_tip);
      return;
    case Form::progress: {
      // The dialog's OK may come after the bloc is gone, so the callback holds a guarded pointer
      // and then sends nothing.
      const QPointer<IndexBloc> bloc(&bloc_);
      // The generation the question is about is held weakly, so closeStaleCancelQuestion can tell
      // whether it is still the one running.
      cancelQuestionRun_ = bloc_.lastGeneration();
      cancelQuestion_ = dialogs::TipDialogWidgets::showCancelGenDialog([bloc] {
        if (bloc) bloc->add(CancelAITaskEvent{});
      });
      return;
    }
  }
}

void IndexView::closeStaleCancelQuestion() {
  // No open question leaves nothing to do. A question the user already closed only has its handle
  // cleared.
  if (!cancelQuestion_) return;
  if (!UIX::of().isDialogOpen(cancelQuestion_)) {
    cancelQuestion_ = 0;
    return;
  }
  // Once the generation it asks about has ended, by its result, a failure or a cancel from elsewhere,
  // its OK would cancel nothing (or the next generation), so the question goes with it.
  const std::shared_ptr<const GenerationRun> asked = cancelQuestionRun_.lock();
  // The question stays only while the generation it asked about is still the latest and still
  // active.
  if (asked && asked == bloc_.lastGeneration() && asked->isActive()) return;
  // The handle is cleared as the dialog is closed, so a later call finds nothing to close.
  UIX::of().closeDialog(std::exchange(cancelQuestion_, 0));
}
