/*
 * Builds the canvas-extension window's body: a framed editor area above a panel of fixed height, a
 * result view over the editor area, a host for the loading card, and a guide overlay that spans
 * the whole body. The editor widget is made only once the area has a size, the state is INITED and
 * the arguments held a usable selection. Layout passes are merged by a zero-interval single-shot
 * timer. Each render passes the state to the panel, lays out the editor and switches between the
 * editor and the result, then updates the loading card and the guide. Clicks and pointer moves go
 * back to the bloc as events or calls.
 */
#include "app/tool_windows/crop_image/crop_image_view.h"

#include <cmath>

#include <QEnterEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "app/ai_engine/panel/ai_panel_manager.h"
#include "app/l10n/asset_x.h"
#include "app/l10n/i18n.h"
#include "app/tool_windows/ai_base/ai_controls.h"
#include "app/tool_windows/crop_image/crop_image_look.h"
#include "app/tool_windows/crop_image/edit_data_access.h"
#include "app/tool_windows/crop_image/extend_image_panel_view.h"
#include "app/widgets/common/units.h"
#include "app/widgets/fonts/font_style.h"
#include "app/widgets/image_loader/asset_image.h"
#include "app/widgets/image_loader/scaled_picture_loader.h"
#include "foundation/base/async.h"
#include "foundation/log_wrapper/log_x.h"
#include "foundation/widget_collections/scale_tap.h"

namespace crop_image {

using l10n::I18N;
using l10n::LangKey;
using widgets::sdPx;
using widgets::themeColor;

// The framed area above the panel; its size is what the editor is laid out in.
class EditorArea : public QWidget {
 public:
  explicit EditorArea(CropImageView* view) : view_(view) { setObjectName(QStringLiteral("cropEditorArea")); }

  // The area minus its border; the border is at least 1 px even where sdPx would round it down to
  // 0.
  QRect inner() const {
    const int b = std::max(1, sdPx(look::editorBorderWidth));
    return rect().adjusted(b, b, -b, -b);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    // Fills everything in the border colour first; the inner fill then leaves only a frame of it.
    painter.fillRect(rect(), themeColor(look::editorBorder));
    painter.fillRect(inner(), themeColor(look::editorFill));
  }
  // Every resize or show asks the view for a new layout pass.
  void resizeEvent(QResizeEvent*) override { view_->scheduleLayout(); }
  void showEvent(QShowEvent*) override { view_->scheduleLayout(); }

 private:
  CropImageView* view_;
};

namespace {

// A square asset image of size design units inside a ScaleTap; the widget has no parent, so the
// caller sets one.
QWidget* tapIcon(l10n::LangImgKey key, double size, std::function<void()> onTap, const QString& name) {
  auto* tap = new widget_collections::ScaleTap(
      std::move(onTap), new widgets::AssetImage(I18N::img(key), QSizeF(sd(size), sd(size))), 0.9, 0.8);
  tap->setObjectName(name);
  tap->setCursor(Qt::PointingHandCursor);
  tap->adjustSize();
  return tap;
}

// A pill with an icon and a text.
class PillButton : public QWidget {
 public:
  // Keeps only the asset's location; the pixmap is loaded again on each paint.
  PillButton(l10n::LangImgKey icon, LangKey text) : icon_(l10n::AssetX::location(I18N::img(icon))), text_(text) {
    // At least the design's size; a longer text (English) widens the pill rather than leaving it.
    const double content =
        sd(look::againIconSize) + sd(4) + widgets::measureText(I18N::text(text_), pillTextStyle()).width();
    // Example at an sd scale of 1: icon 16 + gap 4 + text, plus 2 × 12 padding, stays at 124 for
    // text up to 80 wide; text 100 wide makes the pill 144.
    setFixedSize(std::max(sdPx(look::againWidth), qRound(content + 2 * sd(look::againPadding))),
                 sdPx(look::againHeight));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(themeColor(look::white), 1));
    painter.setBrush(themeColor(look::pillFill));
    // Inset by half a pixel, so the 1 px pen stays inside the widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    const widgets::TextStyle style = pillTextStyle();
    const QString text = I18N::text(text_);
    const double icon = sd(look::againIconSize);
    const double gap = sd(4);
    const double textWidth = widgets::measureText(text, style).width();
    // Centres the icon, gap and text as one group.
    const double left = (width() - icon - gap - textWidth) / 2;
    QPixmap pixmap(icon_);
    if (!pixmap.isNull()) painter.drawPixmap(QRectF(left, (height() - icon) / 2, icon, icon), pixmap, pixmap.rect());
    widgets::paintText(painter, QRectF(left + icon + gap, 0, textWidth + 1, height()), text, style,
                       Qt::AlignLeft | Qt::AlignVCenter);
  }

 private:
  widgets::TextStyle pillTextStyle() const {
    return widgets::Font_Regular_400(themeColor(look::white), sd(look::againTextSize));
  }
  QString icon_;
  LangKey text_;
};

}  // namespace

// The result of a history record: the picture fitted to its size, the insert veil under the pointer,
// the generate-again pill for the latest result and the download icon.
class ResultView : public QWidget {
 public:
  explicit ResultView(CropImageBloc* bloc) : bloc_(bloc) {
    setObjectName(QStringLiteral("cropResult"));
    hover_ = new HoverLayer(this);
    // Asks the bloc to generate again; the pill is only shown for the latest result.
    again_ = new widget_collections::ScaleTap([this] { bloc_->onDoTaskAgain(true); },
                                              new PillButton(l10n::LangImgKey::ic_reset, LangKey::generate_again), 0.95,
                                              0.8, this);
    again_->setObjectName(QStringLiteral("cropGenerateAgain"));
    again_->setCursor(Qt::PointingHandCursor);
    again_->adjustSize();
    download_ = tapIcon(
        l10n::LangImgKey::icon_download, look::downloadSize,
        [this] {
          // Does nothing when no record is chosen.
          if (bloc_->cropState().currentChooseItem) bloc_->add(DownloadPicEvent(*bloc_->cropState().currentChooseItem));
        },
        QStringLiteral("cropDownload"));
    // tapIcon returns a widget without a parent, so it is attached here.
    download_->setParent(this);
  }

  void show(const CropImageState& state) {
    // Requires a chosen record, since it is dereferenced; render calls this only when there is
    // one.
    item_ = *state.currentChooseItem;
    hovered_ = state.resultLayerOnMouseState == 1;
    // Shown only when the window's latest result has the same pid as the shown record.
    again_->setVisible(state.result && state.result->pid == item_.pid);
    relayout();
    update();
    hover_->update();
  }

  QRectF pictureBox() const { return box_; }

 protected:
  void resizeEvent(QResizeEvent*) override { relayout(); }
  // Draws the decoded picture fitted into box_, keeping its aspect ratio and centring it; until
  // decoding ends, nothing is drawn.
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (!picture_.isNull()) {
      const QSizeF fitted = QSizeF(picture_.size()).scaled(box_.size(), Qt::KeepAspectRatio);
      const QRectF target(box_.center().x() - fitted.width() / 2, box_.center().y() - fitted.height() / 2,
                          fitted.width(), fitted.height());
      painter.drawImage(target, picture_);
    }
  }

 private:
  // Lies over the picture's box: reports the pointer and, under it, veils the picture with the insert
  // button.
  class HoverLayer : public QWidget {
   public:
    explicit HoverLayer(ResultView* owner) : QWidget(owner), owner_(owner) {
      setObjectName(QStringLiteral("cropResultLayer"));
      setMouseTracking(true);
    }

   protected:
    void enterEvent(QEnterEvent*) override { owner_->bloc_->add(ChangeResultLayerOnMouseStateEvent{}); }
    void leaveEvent(QEvent*) override { owner_->bloc_->add(ChangeResultLayerOnMouseStateEvent{}); }
    // A press counts only while the state says the pointer is over the result, only for the left
    // button, and only inside the insert area.
    void mouseReleaseEvent(QMouseEvent* event) override {
      if (!owner_->hovered_ || event->button() != Qt::LeftButton) return;
      if (insertArea().contains(event->position())) {
        // Started without waiting; the bloc carries out the insert.
        base::launch(owner_->bloc_->insertHistoryToPS(), QStringLiteral("insert the shown extension result"));
      }
    }
    void paintEvent(QPaintEvent*) override {
      // Draws nothing, and so stays see-through, unless the pointer is over the result.
      if (!owner_->hovered_) return;
      QPainter painter(this);
      painter.setRenderHint(QPainter::Antialiasing);
      painter.fillRect(rect(), themeColor(look::resultVeil));
      const QRectF area = insertArea();
      const double icon = sd(look::insertIconSize);
      QPixmap pixmap(l10n::AssetX::location(I18N::img(l10n::LangImgKey::ic_insert)));
      if (!pixmap.isNull()) {
        painter.drawPixmap(QRectF(area.center().x() - icon / 2, area.top(), icon, icon), pixmap, QRectF(pixmap.rect()));
      }
      widgets::paintText(painter, QRectF(area.left(), area.top() + icon, area.width(), area.height() - icon),
                         I18N::text(LangKey::insert_ps),
                         widgets::Font_Regular_400(themeColor(look::white), sd(look::insertTextSize)), Qt::AlignCenter);
    }

   private:
    // A 120-wide area, as tall as the icon plus 30, centred in the layer; at an sd scale of 1 it
    // is 120 × 64.
    QRectF insertArea() const {
      const double w = sd(120);
      const double h = sd(look::insertIconSize + 30);
      return QRectF((width() - w) / 2, (height() - h) / 2, w, h);
    }
    ResultView* owner_;
  };

  // Fits the box to the record's size_ai ratio within the space left by the insets. Example:
  // size_ai {1024, 512} and 400 × 300 available gives w = 600, which is too wide, so w = 400, h =
  // 200 and the box top is 11 + 50. Without two positive sizes the box takes all of the space.
  void relayout() {
    const double left = sd(look::resultInsetSide);
    const double top = sd(look::resultInsetSide);
    const double availW = std::max(0.0, width() - 2 * left);
    const double availH = std::max(0.0, height() - top - sd(look::resultInsetBottom));
    const std::vector<double>& sizeAi = item_.psConfig.size_ai;
    double w = availW;
    double h = availH;
    if (sizeAi.size() == 2 && sizeAi[0] > 0 && sizeAi[1] > 0) {
      w = sizeAi[0] / sizeAi[1] * availH;
      h = availH;
      if (!std::isfinite(w) || w > availW) {
        w = availW;
        h = sizeAi[1] / sizeAi[0] * availW;
      }
    }
    box_ = QRectF(left + (availW - w) / 2, top + (availH - h) / 2, w, h);
    // The hover layer covers the picture's box only.
    hover_->setGeometry(box_.toAlignedRect());
    const int margin = sdPx(look::againMargin);
    again_->move((width() - again_->width()) / 2, height() - margin - again_->height());
    download_->move(width() - margin - download_->width(), height() - margin - download_->height());
    // Raised above the hover layer, so it does not take their presses.
    again_->raise();
    download_->raise();
    requestPicture();
  }

  // A result is a picture of thousands of pixels: it is decoded off the UI thread at the size its box
  // shows it, once per record and size for the window (the strip's tiles share the cache).
  void requestPicture() {
    const QString path = item_.aiImg();
    // Decoded at device pixels, so a 2× screen gets twice the box's size.
    const QSize device = (box_.size() * devicePixelRatioF()).toSize();
    if (path.isEmpty() || device.isEmpty()) return;
    const widgets::PictureRequest request = widgets::PictureRequest::fitting(widgets::ImageFit::contain, device);
    const QString key = widgets::ScaledPictureCache::fileKey(path, request);
    // The key combines the path and the request; the same record at the same size is not decoded
    // again.
    if (key == pictureKey_) return;
    pictureKey_ = key;
    // Another record's picture is not shown in the meantime; the same record's, at another size, is.
    if (path != picturePath_) picture_ = QImage();
    picturePath_ = path;
    // A cache hit is shown at once, with no decode started.
    if (std::optional<QImage> hit = widgets::ScaledPictureCache::current().find(key)) {
      picture_ = *hit;
      setProperty("pictureSize", picture_.size());
      update();
      return;
    }
    base::launch(decodePicture(key, path, request), QStringLiteral("decoding an extension result"));
  }
  QCoro::Task<void> decodePicture(QString key, QString path, widgets::PictureRequest request) {
    // The widget may be gone by the time the decode ends; self catches that case.
    QPointer<ResultView> self(this);
    const std::optional<QImage> image = co_await widgets::ScaledPictureCache::current().loadFile(path, request);
    // Drops a decode that a later request has replaced, so an older size or record never
    // overwrites a newer one.
    if (!self || pictureKey_ != key) co_return;
    // A failed load leaves a null image, and nothing is drawn.
    picture_ = image.value_or(QImage());
    // The size it was decoded at, for tools that look at the window from outside.
    setProperty("pictureSize", picture_.size());
    update();
  }

  CropImageBloc* bloc_;
  ImageListItem item_;
  QString picturePath_;
  QString pictureKey_;
  QImage picture_;
  bool hovered_ = false;
  QRectF box_;
  HoverLayer* hover_;
  QWidget* again_;
  QWidget* download_;
};

// Darkens the body but the part the guide points at, with the instruction and its button below it.
class GuideOverlay : public QWidget {
 public:
  explicit GuideOverlay(CropImageBloc* bloc, QWidget* parent) : QWidget(parent), bloc_(bloc) {
    setObjectName(QStringLiteral("cropGuide"));
    // The button only tells the bloc that the guide was clicked; the overlay reads its new step
    // from later calls to show.
    button_ = new widget_collections::ScaleTap([this] { bloc_->add(ClickUserGuidEvent{}); }, new GuideButton(this),
                                               0.95, 0.8, this);
    button_->setObjectName(QStringLiteral("cropGuideButton"));
    button_->setCursor(Qt::PointingHandCursor);
    button_->adjustSize();
  }

  // Bands and the uncovered rectangle in this widget's coordinates; `step` picks the texts.
  // `reach` grows the part that lets presses through past the uncovered rectangle: a frame handle is
  // caught beyond the frame's edge.
  void show(const std::array<QRectF, 4>& bands, const QRectF& uncovered, double reach, int step) {
    bands_ = bands;
    step_ = step;
    setProperty("step", step);
    // The guide asks for a drag inside the uncovered rectangle: presses there reach the editor below.
    setMask(QRegion(rect()).subtracted(QRegion(uncovered.adjusted(-reach, -reach, reach, reach).toAlignedRect())));
    // The second band is taken as the one below the uncovered part; the text and the button are
    // centred on it.
    const QRectF below = bands_[1];
    const double textTop = below.top() + sd(look::guideTop);
    const double textHeight = textSize().height();
    // The button sits under the instruction text, guideGap below it.
    button_->move(qRound(below.center().x() - button_->width() / 2.0),
                  qRound(textTop + textHeight + sd(look::guideGap)));
    button_->update();
    update();
  }

  int step() const { return step_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    // Only the bands are darkened; the uncovered part stays clear.
    for (const QRectF& band : bands_) painter.fillRect(band, themeColor(look::guideBand));
    const QRectF below = bands_[1];
    const QSizeF size = textSize();
    widgets::paintText(
        painter,
        QRectF(below.center().x() - size.width() / 2, below.top() + sd(look::guideTop), size.width(), size.height()),
        instruction(), textStyle(), Qt::AlignCenter);
  }

 private:
  // An outlined pill whose text follows the overlay's step.
  class GuideButton : public QWidget {
   public:
    explicit GuideButton(GuideOverlay* owner) : owner_(owner) {
      setFixedSize(sdPx(look::guideButtonWidth), sdPx(look::guideButtonHeight));
    }

   protected:
    void paintEvent(QPaintEvent*) override {
      QPainter painter(this);
      painter.setRenderHint(QPainter::Antialiasing);
      painter.setPen(QPen(themeColor(look::white), 1));
      painter.setBrush(Qt::NoBrush);
      const double r = sd(look::guideButtonRadius);
      painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), r, r);
      widgets::paintText(painter, QRectF(rect()),
                         I18N::text(owner_->step_ == 0 ? LangKey::extend_guide_2_1 : LangKey::extend_guide_2_2),
                         owner_->textStyle(), Qt::AlignCenter);
    }

   private:
    GuideOverlay* owner_;
  };

  // Step 0 has one text and any other step the other; placeGuide shows the overlay only at steps 0
  // and 2.
  QString instruction() const { return I18N::text(step_ == 0 ? LangKey::extend_guide_1_1 : LangKey::extend_guide_1_2); }
  widgets::TextStyle textStyle() const {
    return widgets::Font_Regular_400(themeColor(look::guideText), sd(look::guideTextSize));
  }
  QSizeF textSize() const { return widgets::measureText(instruction(), textStyle()); }

  CropImageBloc* bloc_;
  QWidget* button_;
  std::array<QRectF, 4> bands_{};
  int step_ = 0;
};

CropImageView::CropImageView(std::shared_ptr<multi_window::WindowController> controller, CropImageBloc* bloc)
    : ToolWindowViewOf(std::move(controller), bloc,
                       {.title = [] { return I18N::text(LangKey::expand_pic); },
                        .pointer = Qt::DragLinkCursor,
                        .refreshEnginesOnFocus = true,
                        .tellMainOnFocus = true}) {
  auto* body = new QWidget();
  body->setObjectName(QStringLiteral("cropBody"));
  body->setAutoFillBackground(true);
  QPalette palette = body->palette();
  palette.setColor(QPalette::Window, themeColor(look::background));
  body->setPalette(palette);
  auto* column = new QVBoxLayout(body);
  const int inset = sdPx(look::contentInset);
  column->setContentsMargins(inset, inset, inset, inset);
  column->setSpacing(sdPx(look::panelGap));
  area_ = new EditorArea(this);
  // The editor area stretches; the panel keeps its fixed height.
  column->addWidget(area_, 1);
  panel_ = new ExtendImagePanelView(bloc);
  panel_->setFixedHeight(sdPx(look::panelHeight));
  column->addWidget(panel_);

  loadingHost_ = new QWidget();
  loadingHost_->setObjectName(QStringLiteral("cropLoadingHost"));
  // Lets presses through until a generation is running; renderLoadingCard switches this.
  loadingHost_->setAttribute(Qt::WA_TransparentForMouseEvents);
  auto* loadingLayout = new QVBoxLayout(loadingHost_);
  loadingLayout->setContentsMargins(0, 0, 0, 0);
  result_ = new ResultView(bloc);
  // Lives inside the editor area, so it can cover the editor there.
  result_->setParent(area_);
  result_->hide();
  // A child of the body rather than of the area, so its bands can cover the panel too.
  guide_ = new GuideOverlay(bloc, body);
  guide_->hide();
  content_ = body;
  // Several schedule calls in one pass of the event loop lead to a single layout.
  layoutTimer_.setSingleShot(true);
  layoutTimer_.setInterval(0);
  connect(&layoutTimer_, &QTimer::timeout, this, [this] {
    layoutEditorIfNeeded();
    // The guide needs an INITED state, since it reads the state's editor data.
    if (state() && state()->viewStat == bramble::ViewStat::INITED) placeGuide();
  });
  setBody(body);
}

// Existing widgets follow the area at once; the editor's layout itself waits for the timer.
void CropImageView::scheduleLayout() {
  // Sizes settle over several passes while a window is shown; the geometry is laid out once, for the
  // size the area keeps.
  if (editor_ && area_) {
    editor_->setGeometry(area_->inner());
    result_->setGeometry(area_->inner());
  }
  layoutTimer_.start();
}

void CropImageView::layoutEditorIfNeeded() {
  // A hidden area, a state that is not yet INITED, a missing usable config or an empty inner
  // rectangle each leave the layout for later.
  if (!area_->isVisible()) return;
  if (!state() || state()->viewStat != bramble::ViewStat::INITED || !cropState().hasUsableConfig) return;
  EditData& data = *cropState().editData;
  const QRect inner = area_->inner();
  if (inner.width() <= 0 || inner.height() <= 0) return;
  if (!editor_) {
    const Params& params = cropState().params;
    CropImageBloc* owner = bloc();
    // Made once, with a callback that refreshes the bloc, the loading host, and the source's path
    // from output_folder plus origin_file_name.
    editor_ = makeEditorWidget(
        cropState().editData, [owner] { owner->refresh(); }, loadingHost_,
        params.output_folder + params.origin_file_name, area_);
  }
  editor_->setGeometry(inner);
  result_->setGeometry(inner);
  // The frame is laid out only while there is none; later resizes of the area keep the existing
  // frame.
  if (!hasFrame(data)) {
    layoutEditor(data, QSizeF(inner.size()));
    // Refreshes, so the state shows the new frame.
    bloc()->refresh();
  }
}

void CropImageView::render() {
  // Given to the panel on every render, before the INITED check.
  panel_->setParentState(std::static_pointer_cast<CropImageState>(state()));
  if (state()->viewStat != bramble::ViewStat::INITED) return;
  const CropImageState& s = cropState();
  layoutEditorIfNeeded();
  // The result shows only on a tab other than settings and only with a chosen record.
  const bool showResult = s.currentState != 0 && s.currentChooseItem.has_value();
  if (showResult) {
    result_->setGeometry(area_->inner());
    result_->show(s);
    // Called through QWidget, since ResultView::show(state) hides the base show.
    result_->QWidget::show();
    result_->raise();
  } else {
    result_->hide();
  }
  if (editor_) {
    // The frame and the picture where the editor draws them, for tools that drive the window from outside.
    if (const std::optional<CropGeometry> g = geometryOf(*s.editData)) {
      // Adds the margin to x and y only. Example: margin 20 and rect (10, 5, 300, 200) give
      // "30,25,300,200".
      const auto text = [m = g->margin](const QRectF& r) {
        return QStringLiteral("%1,%2,%3,%4").arg(r.x() + m).arg(r.y() + m).arg(r.width()).arg(r.height());
      };
      editor_->setProperty("frameRect", text(g->cropRect));
      editor_->setProperty("pictureRect", text(g->imgRect));
    }
    // The editor is hidden while the result covers the area.
    editor_->setVisible(!showResult);
    editor_->update();
    // The editor's children are repainted as well, since they draw parts of the same geometry.
    for (QWidget* child : editor_->findChildren<QWidget*>()) child->update();
  }
  renderLoadingCard();
  placeGuide();
}

void CropImageView::renderLoadingCard() {
  const bool generating = AIPanelManager::instance().isStateGenerating();
  // The host takes presses only while generating, so the card's cancel link can be clicked.
  loadingHost_->setAttribute(Qt::WA_TransparentForMouseEvents, !generating);
  // Detaches the card and deletes it later, so it leaves the layout at once.
  const auto retireCard = [this] {
    if (!loadingCard_) return;
    loadingCard_->hide();
    loadingCard_->setParent(nullptr);
    loadingCard_->deleteLater();
  };
  if (!generating) {
    retireCard();
    return;
  }
  const CropImageState& s = cropState();
  const QString path = s.params.output_folder + s.params.extend_file_name;
  // There is no capture when output_folder is empty or the file does not exist.
  const bool exists = !s.params.output_folder.isEmpty() && QFileInfo::exists(path);
  QSizeF size;
  if (exists) {
    // The card shows the capture as big as the frame it was taken of; the frame's editor units are
    // already scaled and the card takes design units.
    if (const std::optional<CropGeometry> geometry = geometryOf(*s.editData))
      size = geometry->cropRect.size() / sd(1.0);
  }
  // The card follows the progress steps in place; its cancel link must keep a press.
  if (ai_base::updateAILoadingUI(loadingCard_, bloc(), std::nullopt, exists ? path : QString(), size, s)) return;
  // When the card cannot be updated in place, it is replaced with a new one.
  retireCard();
  loadingCard_ = ai_base::AILoadingUI(bloc(), std::nullopt, exists ? path : QString(), size, s);
  loadingHost_->layout()->addWidget(loadingCard_);
  loadingHost_->raise();
}

void CropImageView::placeGuide() {
  const CropImageState& s = cropState();
  const int step = s.userGuide();
  // Shown only at steps 0 and 2, and only once the editor has a frame.
  const bool visible = s.hasUsableConfig && hasFrame(*s.editData) && (step == 0 || step == 2);
  if (!visible) {
    guide_->hide();
    return;
  }
  guide_->setGeometry(content_->rect());
  // The guide's rectangles are the editor area's; the overlay spans the whole body.
  const QPointF shift = QPointF(area_->mapTo(content_, area_->inner().topLeft()));
  // Type 0 is the uncovered rectangle and types 1 to 4 are the bands; each is moved into body
  // coordinates, and negative widths and heights are clamped to 0.
  const auto placed = [&](int type) {
    const QRectF r = guideRect(*s.editData, type, step);
    return QRectF(r.left() + shift.x(), r.top() + shift.y(), std::max(0.0, r.width()), std::max(0.0, r.height()));
  };
  std::array<QRectF, 4> bands;
  for (int i = 0; i < 4; ++i) bands[i] = placed(i + 1);
  // The band below reaches to the body's bottom, the panel included.
  // At step 2 it asks for a drag of a frame handle, whose hit area reaches past the uncovered frame.
  const double reach = step == 0 ? 0.0 : guideHandleReach(*s.editData);
  guide_->show(bands, placed(0), reach, step);
  // Called through QWidget, since GuideOverlay::show with arguments hides the base show.
  guide_->QWidget::show();
  guide_->raise();
}

void CropImageView::onWindowResized() {
  LogX::d(QStringLiteral("onWindowResized 2 ") + (cropState().isDragResizeEnabled ? "true" : "false"));
  // Without drag resizing, a window resize leaves the frame and the base handling untouched.
  if (!cropState().isDragResizeEnabled) return;
  // The frame is dropped, so the next layout pass lays out a new one for the new size.
  dropFrame(*cropState().editData);
  bloc()->refresh();
  ToolWindowViewOf::onWindowResized();
}

}  // namespace crop_image
