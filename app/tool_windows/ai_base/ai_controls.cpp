/*
 * Builds the widgets of the AI tool windows: a blurred loading overlay with status text, progress
 * bar and cancel link, a generate button whose look follows the panel's generation state, a tab
 * bar, an insert button, paging arrows and a main button. Each face reads the shared
 * AIPanelManager instance for the state and progress. Each rebuildable widget stores a key string:
 * the overlay keeps its layout key, and the generate button keeps a property for its kind. The
 * matching update functions compare a freshly built key with the stored one, then either move
 * progress and status in place or return false so the widget is not reused.
 */
#include "app/tool_windows/ai_base/ai_controls.h"

#include <algorithm>
#include <cmath>

#include <QGraphicsBlurEffect>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QStyle>
#include <QVBoxLayout>

#include "app/ai_engine/ai_engine_item_entity.h"
#include "app/ai_engine/panel/ai_panel_manager.h"
#include "app/l10n/i18n.h"
#include "app/tool_windows/ai_base/ai_controls_theme.h"
#include "app/tool_windows/ai_base/base_ai_bloc.h"
#include "app/widgets/buttons/button_widgets.h"
#include "app/widgets/common/units.h"
#include "app/widgets/dialogs/help_doc.h"
#include "app/widgets/dialogs/tip_dialog_widgets.h"
#include "app/widgets/fonts/font_style.h"
#include "app/widgets/image_loader/asset_image.h"
#include "app/widgets/image_loader/image_box.h"
#include "app/widgets/image_loader/image_loader_x.h"
#include "app/widgets/ui_services/loading_view.h"
#include "app/widgets/ui_services/uix.h"
#include "foundation/widget_collections/scale_tap.h"

namespace ai_base {
namespace {
namespace c = theme::ai_controls::colors;
namespace m = theme::ai_controls::metrics;
using widget_collections::CommonTap;
using widget_collections::ImageTap;
using widgets::sdPx;
using widgets::themeColor;

// Semibold white text; the design size goes through sd, so callers pass unscaled sizes.
widgets::TextStyle whiteText(double size, std::optional<widgets::TextDecoration> decoration = std::nullopt) {
  return widgets::Font_Semibold_600({.color = Qt::white, .decoration = decoration, .fontSize = sd(size)});
}

// Left-to-right gradient pill; the radius is scaled here, while the colours are used as given.
widgets::BoxDecoration pill(std::vector<QColor> colors) {
  widgets::BoxDecoration d;
  d.fill = widgets::BoxDecoration::Fill::gradientLeftToRight;
  d.colors = std::move(colors);
  d.radius = sd(m::pillRadius);
  return d;
}

// Scales the design size and gives the button one decorated state, with its width as that scaled
// width.
widgets::PillButton* pillFace(const QString& text, const widgets::TextStyle& style, QSizeF designSize,
                              widgets::BoxDecoration decoration) {
  const QSizeF size(sd(designSize.width()), sd(designSize.height()));
  return new widgets::PillButton(text, style, {{size, std::move(decoration)}}, size.width());
}

// Asks before a running generation is cancelled; the bloc may be gone by the time the user confirms.
void confirmCancel(BaseAIBloc* bloc) {
  // A guarded pointer turns null if the bloc is destroyed while the dialog is open, so the
  // callback then does nothing.
  const QPointer<BaseAIBloc> target(bloc);
  dialogs::TipDialogWidgets::showCancelGenDialog(
      [target] {
        if (target) target->onCancelTask();
      },
      true);
}

// Each link of the chain is checked before the engine name is compared, so a state without an
// engine or entity counts as not server.
bool isServerEngine(const BaseAIState& state) {
  return state.aiEngine && state.aiEngine->entity &&
         state.aiEngine->entity->engine == QLatin1String(ai_engine::AIEngineItemEntity::kEngineServer);
}

// The pill-shaped bar of the overlay with its percentage written on it.
class AiProgressBar : public QWidget {
 public:
  // The fill uses the clamped value, and the text is formed by progressText from the value as
  // given.
  explicit AiProgressBar(double progress) : progress_(std::clamp(progress, 0.0, 1.0)), text_(progressText(progress)) {
    setObjectName(QStringLiteral("aiProgressBar"));
    setAccessibleName(text_);
    setFixedSize(sdPx(m::barWidth), sdPx(m::barHeight));
  }
  double progress() const { return progress_; }
  QString text() const { return text_; }
  // Repaints only when the clamped value or its text changed, so repeated updates with the same
  // progress cost nothing.
  void setProgress(double progress) {
    const QString text = progressText(progress);
    progress = std::clamp(progress, 0.0, 1.0);
    if (progress == progress_ && text == text_) return;
    progress_ = progress;
    text_ = text;
    setAccessibleName(text_);
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = rect();
    // Half the height as radius gives fully round ends.
    const double r = box.height() / 2;
    p.setPen(Qt::NoPen);
    p.setBrush(themeColor(c::barTrack));
    p.drawRoundedRect(box, r, r);
    // The fill is clipped to the track's rounded outline, so a short fill does not poke its own
    // rounded corners outside the track. At 0.3 of a 200 px bar, the fill is 60 px wide.
    if (progress_ > 0) {
      QPainterPath track;
      track.addRoundedRect(box, r, r);
      p.setClipPath(track);
      p.setBrush(themeColor(c::barFill));
      p.drawRoundedRect(QRectF(box.left(), box.top(), box.width() * progress_, box.height()), r, r);
      p.setClipping(false);
    }
    widgets::paintText(p, box, text_, whiteText(m::barTextSize));
  }

 private:
  double progress_;
  QString text_;
};

// Fills its box in one colour, with rounded corners when given.
class AiFill : public QWidget {
 public:
  // Ignores the mouse by default, so a veil laid over other widgets lets clicks through; the speed
  // banner turns this back on.
  AiFill(QRgb color, double radius = 0) : color_(color), radius_(radius) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(themeColor(color_));
    p.drawRoundedRect(QRectF(rect()), radius_, radius_);
  }

 private:
  QRgb color_;
  double radius_;
};

// What the loading overlay shows in its status: the text (none for some sorting steps), and whether
// the progress bar is under it.
struct LoadingStatus {
  QString text;
  bool withBar = false;
};

// In sorting, genProgress -1 shows the sorting time and 0 shows the plain sorting text. Any other
// value leaves the text empty, so no status row is built. Every other state shows a processing or
// generating text, with the bar unless the engine is the server one.
LoadingStatus loadingStatusOf(const BaseAIState& state) {
  const AIPanelManager& panel = AIPanelManager::instance();
  LoadingStatus status;
  if (panel.genState == EnumAIState::Sorting) {
    if (panel.genProgress == -1) {
      status.text = I18N::textFormat(LangKey::ai_sorting_time, panel.sortingTime);
    } else if (panel.genProgress == 0) {
      status.text = I18N::text(LangKey::ai_sorting);
    }
  } else {
    status.text =
        I18N::text(panel.genState == EnumAIState::Uploading ? LangKey::ai_processing : LangKey::art_generating);
    status.withBar = !isServerEngine(state);
  }
  return status;
}

// Everything the overlay shows but its status text and progress, which it follows in place.
QString loadingLayoutKey(const BaseAIBloc* bloc, std::optional<QSizeF> frameSize, const QString& path,
                         QSizeF pictureSize, const BaseAIState& state) {
  const LoadingStatus status = loadingStatusOf(state);
  // The key holds only whether a status text exists, not the text itself, so a changing sorting
  // time does not force a rebuild. For path "a.png", picture 300x200 and no frame, the key starts
  // "a.png|300x200||". It then holds the text and bar flags, the long-time flag, the cancel text
  // and the bloc address in hex.
  QString key = QStringLiteral("%1|%2x%3|").arg(path).arg(pictureSize.width()).arg(pictureSize.height());
  if (frameSize) key += QStringLiteral("%1x%2").arg(frameSize->width()).arg(frameSize->height());
  return key + QStringLiteral("|%1|%2|%3|%4|%5")
                   .arg(int(!status.text.isEmpty()))
                   .arg(int(status.withBar))
                   .arg(int(state.longTimeTip))
                   .arg(I18N::text(LangKey::cancel))
                   .arg(QString::number(reinterpret_cast<quintptr>(bloc), 16));
}

class AiLoadingOverlay : public QWidget {
 public:
  AiLoadingOverlay(BaseAIBloc* bloc, std::optional<QSizeF> frameSize, const QString& path, QSizeF pictureSize,
                   const BaseAIState& state)
      : key_(loadingLayoutKey(bloc, frameSize, path, pictureSize, state)) {
    setObjectName(QStringLiteral("aiLoadingUI"));
    setAttribute(Qt::WA_StyledBackground, false);
    hasFrame_ = frameSize.has_value();
    // Without a frame size the overlay has no fixed size and is sized from sizeHint.
    if (frameSize) setFixedSize(sdPx(frameSize->width()), sdPx(frameSize->height()));

    // Children are created in order picture, veil, column, so each later sibling is drawn above
    // the earlier ones; the banner is raised explicitly in resizeEvent.
    picture_ = RenderImage(path, pictureSize);
    picture_->setParent(this);
    auto* blur = new QGraphicsBlurEffect(picture_);
    // A Gaussian's visible reach is about three sigmas.
    blur->setBlurRadius(sd(m::blurSigma) * 3);
    blur->setBlurHints(QGraphicsBlurEffect::QualityHint);
    picture_->setGraphicsEffect(blur);
    veil_ = new AiFill(c::loadingVeil);
    veil_->setParent(this);

    column_ = new QWidget(this);
    auto* col = new QVBoxLayout(column_);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(new widgets::AssetImage(I18N::img(LangImgKey::loading_2x),
                                           QSizeF(sd(m::loadingPictureWidth), sd(m::loadingPictureHeight))),
                   0, Qt::AlignHCenter);
    col->addSpacing(sdPx(m::statusGap));
    addStatus(col, loadingStatusOf(state));
    col->addSpacing(sdPx(m::cancelGap));
    auto* cancelText = new widgets::TextView(I18N::text(LangKey::cancel),
                                             whiteText(m::cancelTextSize, widgets::TextDecoration::underline));
    // The raw bloc pointer is handed on, and confirmCancel guards it before use.
    auto* cancel = new CommonTap([bloc] { confirmCancel(bloc); }, cancelText);
    cancel->setObjectName(QStringLiteral("aiLoadingCancel"));
    col->addWidget(cancel, 0, Qt::AlignHCenter);

    // The banner is built only when the long-time tip is set, and that flag is part of the key, so
    // toggling it rebuilds the overlay.
    if (state.longTimeTip) banner_ = speedBanner();
    if (banner_) banner_->setParent(this);
  }

  const QString& key() const { return key_; }
  // The status and progress of the same layout, in place: the cancel link under them keeps a press.
  void follow(const BaseAIState& state) {
    const LoadingStatus status = loadingStatusOf(state);
    // The bar is moved before the early return, so progress advances even when the text is
    // unchanged or absent.
    if (bar_) bar_->setProgress(AIPanelManager::instance().genProgress);
    // An overlay built without status text never gains one here, because text presence is in the
    // key and a change there fails the key check first.
    if (!status_ || status_->text() == status.text) return;
    // A sorting time of another length: the column is centred again at its new size.
    status_->setText(status.text);
    column_->setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, column_->sizeHint(), rect()));
    // With a fixed frame the size is independent of the column, so only an unframed overlay must
    // tell its layout that the hint changed.
    if (!hasFrame_) updateGeometry();
  }

  // A frame size is the overlay's own; without one it asks for its content's room.
  QSize sizeHint() const override { return hasFrame_ ? size() : column_->sizeHint(); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), themeColor(c::loadingFrame));
  }
  void resizeEvent(QResizeEvent*) override {
    const QRect box = rect();
    // A picture without a usable size hint, such as an unsized placeholder, is stretched to the
    // whole overlay.
    QSize pic = picture_->sizeHint();
    if (pic.isEmpty()) pic = box.size();
    picture_->setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, pic, box));
    veil_->setGeometry(box);
    column_->setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, column_->sizeHint(), box));
    if (banner_) {
      const QSize size(sdPx(m::bannerWidth), sdPx(m::bannerHeight));
      // Centred horizontally and lifted from the bottom edge. With a 400 px wide box and a 300 px
      // banner, x is 50.
      banner_->setGeometry((box.width() - size.width()) / 2, box.height() - sdPx(m::bannerBottom) - size.height(),
                           size.width(), size.height());
      banner_->raise();
    }
  }

 private:
  // Creates status_ and bar_ only when needed; follow relies on them staying null otherwise.
  void addStatus(QVBoxLayout* col, const LoadingStatus& status) {
    if (!status.text.isEmpty()) {
      status_ = new widgets::TextView(status.text, whiteText(m::statusTextSize));
      status_->setObjectName(QStringLiteral("aiLoadingStatus"));
      col->addWidget(status_, 0, Qt::AlignHCenter);
    }
    if (status.withBar) {
      col->addSpacing(sdPx(m::statusGap));
      // Starts from the current panel progress; later values arrive through follow.
      bar_ = new AiProgressBar(AIPanelManager::instance().genProgress);
      col->addWidget(bar_, 0, Qt::AlignHCenter);
    }
  }

  static QWidget* speedBanner() {
    auto* banner = new AiFill(c::speedBanner, sd(m::bannerRadius));
    // Takes mouse events again so the help link inside the banner can be clicked.
    banner->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    banner->setObjectName(QStringLiteral("aiSpeedBanner"));
    auto* row = new QHBoxLayout(banner);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(sdPx(m::bannerGap));
    row->addStretch(1);
    row->addWidget(new widgets::TextView(AIPanelManager::kSpeedTip, whiteText(m::bannerTextSize)));
    auto* link = new CommonTap([] { dialogs::help_doc::open(kSpeedHelpAnchor); },
                               new widgets::TextView(I18N::text(LangKey::click_to_know) + QStringLiteral(" >"),
                                                     widgets::Font_Semibold_600({.color = themeColor(c::link),
                                                                                 .fontSize = sd(m::bannerTextSize)})));
    link->setObjectName(QStringLiteral("aiSpeedHelpLink"));
    row->addWidget(link);
    row->addStretch(1);
    return banner;
  }

  // The layout key computed at construction; it is compared by updateAILoadingUI and is never
  // changed afterwards.
  QString key_;
  QWidget* picture_;
  QWidget* veil_;
  QWidget* column_;
  widgets::TextView* status_ = nullptr;
  AiProgressBar* bar_ = nullptr;
  QWidget* banner_ = nullptr;
  bool hasFrame_ = false;
};

// The generate button while a generation runs: the colours grow with the progress, the rest stays dark.
class AiProgressButton : public QWidget {
 public:
  // The progress is clamped once here and again in setProgress, so the gradient stops always lie
  // in 0..1.
  AiProgressButton(double progress, const QString& text) : progress_(std::clamp(progress, 0.0, 1.0)) {
    setObjectName(QStringLiteral("aiProgressFace"));
    // Read by tools that drive the window from outside.
    setProperty("progress", progress_);
    setFixedSize(sdPx(m::generateWidth), sdPx(m::generateHeight));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(sdPx(m::spinnerGap));
    row->addStretch(1);
    auto* spinner = new LoadingView(theme::colors::white, m::spinnerSize);
    spinner->setFixedSize(sdPx(m::spinnerSize), sdPx(m::spinnerSize));
    row->addWidget(spinner, 0, Qt::AlignVCenter);
    label_ = new widgets::TextView(text, whiteText(m::generateTextSize));
    row->addWidget(label_, 0, Qt::AlignVCenter);
    row->addStretch(1);
  }
  double progress() const { return progress_; }
  void setProgress(double progress) {
    progress = std::clamp(progress, 0.0, 1.0);
    if (progress == progress_) return;
    progress_ = progress;
    setProperty("progress", progress_);
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = rect();
    QLinearGradient g(box.topLeft(), box.topRight());
    // At progress 0.6 the start colour runs up to 0.3, blends into the end colour at 0.6, and
    // switches to the rest colour just after 0.6. The tiny offset makes that last edge a hard step
    // instead of a blend.
    g.setColorAt(progress_ / 2, themeColor(c::gradientStart));
    g.setColorAt(progress_, themeColor(c::gradientEnd));
    g.setColorAt(std::min(1.0, progress_ + 1e-6), themeColor(c::progressRest));
    // At zero all stops would sit at the left edge, so the whole face is set to the rest colour
    // instead.
    if (progress_ <= 0) {
      g.setStops({{0, themeColor(c::progressRest)}, {1, themeColor(c::progressRest)}});
    }
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    // Capped at half the height so the corners never exceed a round end.
    const double r = std::min(sd(m::pillRadius), box.height() / 2);
    p.drawRoundedRect(box, r, r);
  }

 private:
  double progress_;
  widgets::TextView* label_;
};

// The tab bar's cells: the selected one lighter and open below, the others closed by a line.
class AiTab : public QWidget {
 public:
  AiTab(const QString& text, bool selected) : text_(text), selected_(selected) {
    const widgets::TextStyle style = whiteText(m::tabTextSize);
    // The width is the measured text rounded up plus padding on both sides; text measuring 41.3 px
    // gives 42 plus twice the padding.
    setFixedSize(static_cast<int>(std::ceil(widgets::measureText(text, style).width())) + 2 * sdPx(m::tabPadding),
                 sdPx(m::tabHeight));
  }
  bool isSelected() const { return selected_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    if (selected_) p.fillRect(rect(), themeColor(c::tabSelected));
    p.setPen(themeColor(c::tabLine));
    // Every tab draws its right edge as a separator, but only unselected tabs draw the bottom
    // line, which leaves the selected one open below.
    p.drawLine(width() - 1, 0, width() - 1, height() - 1);
    if (!selected_) p.drawLine(0, height() - 1, width() - 1, height() - 1);
    widgets::paintText(p, rect(), text_, whiteText(m::tabTextSize));
  }

 private:
  QString text_;
  bool selected_;
};

class AiTabBar : public QWidget {
 public:
  AiTabBar() { setFixedHeight(sdPx(m::tabHeight)); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), themeColor(c::tabBar));
    p.setPen(themeColor(c::tabLine));
    // This bottom line also runs under the empty stretch after the last tab, continuing the line
    // the unselected tabs draw.
    p.drawLine(0, height() - 1, width() - 1, height() - 1);
  }
};

// The chevron, drawn mirrored for the arrow that pages back.
class AiChevron : public QWidget {
 public:
  explicit AiChevron(bool mirrored) : mirrored_(mirrored) {
    // The asset image is kept hidden and serves only as the source for the painted copy, and its
    // size fixes the chevron's size.
    icon_ =
        new widgets::AssetImage(I18N::img(LangImgKey::ic_arrow_right), QSizeF(sd(m::arrowWidth), sd(m::arrowWidth)));
    icon_->setParent(this);
    icon_->hide();
    setFixedSize(icon_->size());
  }
  bool isMirrored() const { return mirrored_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QImage icon = icon_->grab().toImage();
    // A horizontal flip turns the right-pointing asset into the left arrow.
    if (mirrored_) icon = icon.mirrored(true, false);
    QPainter p(this);
    p.drawImage(rect(), icon);
  }

 private:
  bool mirrored_;
  widgets::AssetImage* icon_;
};

// What the generate button shows apart from its progress, and for which bloc; none while the result is
// being fetched.
std::optional<QString> generateKind(const BaseAIBloc* bloc) {
  // The kind string is what updateGenerateAIButton compares. Generating and sorting share the
  // "progress" prefix, but their texts differ, so a switch between them still changes the kind and
  // forces a rebuild.
  const EnumAIState state = AIPanelManager::instance().genState;
  QString face;
  switch (state) {
    case EnumAIState::Normal:
    case EnumAIState::PushImage:
      face = QStringLiteral("ready|") + I18N::text(LangKey::generate);
      break;
    case EnumAIState::Uploading:
      face = QStringLiteral("busy|") + I18N::text(LangKey::ai_processing);
      break;
    case EnumAIState::Generating:
      face = QStringLiteral("progress|") + I18N::text(LangKey::generating);
      break;
    case EnumAIState::Sorting:
      face = QStringLiteral("progress|") + I18N::text(LangKey::sorting);
      break;
    case EnumAIState::GetImage:
      return std::nullopt;
  }
  // The bloc address is included so that a button built for another bloc never matches.
  return face + QLatin1Char('|') + QString::number(reinterpret_cast<quintptr>(bloc), 16);
}

// Property name under which generateAIButton stores the kind that updateGenerateAIButton reads
// back.
const char kGenerateKindProperty[] = "generateKind";

}  // namespace

// One decimal place: 0.256 becomes "25.6%".
QString progressText(double progress) { return QString::number(progress * 100, 'f', 1) + QLatin1Char('%'); }

QWidget* RenderImage(const QString& path, QSizeF size, std::optional<widgets::ImageFit> fit) {
  // Both dimensions must be non-zero for a size to apply; a single zero leaves the image at its
  // natural size.
  const bool sized = size.width() != 0 && size.height() != 0;
  const std::optional<double> width = sized ? std::optional(sd(size.width())) : std::nullopt;
  const std::optional<double> height = sized ? std::optional(sd(size.height())) : std::nullopt;
  QWidget* picture = nullptr;
  switch (widgets::ImageLoaderX::sourceOf(path)) {
    // An empty path yields a transparent placeholder, fixed in size only when a size was given.
    case widgets::ImageLoaderX::Source::empty:
      picture = new QWidget();
      picture->setAttribute(Qt::WA_TranslucentBackground);
      if (sized) picture->setFixedSize(sdPx(size.width()), sdPx(size.height()));
      break;
    case widgets::ImageLoaderX::Source::network:
      // Network images default to cover fit and file images to contain fit, unless a fit is
      // passed.
      picture = widgets::ImageLoaderX::of().loadImageWithoutPlaceholder(path, fit.value_or(widgets::ImageFit::cover),
                                                                        height, width);
      break;
    case widgets::ImageLoaderX::Source::file: {
      auto* box = new widgets::ImageBox({fit.value_or(widgets::ImageFit::contain), QString(), 0, width, height});
      box->loadFile(path);
      picture = box;
      break;
    }
  }
  picture->setObjectName(QStringLiteral("renderImage"));
  return picture;
}

QWidget* AILoadingUI(BaseAIBloc* bloc, std::optional<QSizeF> frameSize, const QString& path, QSizeF pictureSize,
                     const BaseAIState& state) {
  return new AiLoadingOverlay(bloc, frameSize, path, pictureSize, state);
}

bool updateAILoadingUI(QWidget* overlay, BaseAIBloc* bloc, std::optional<QSizeF> frameSize, const QString& path,
                       QSizeF pictureSize, const BaseAIState& state) {
  auto* loading = dynamic_cast<AiLoadingOverlay*>(overlay);
  // A missing overlay, a widget of another type, or any change in layout inputs returns false, and
  // the overlay is left untouched.
  if (!loading || loading->key() != loadingLayoutKey(bloc, frameSize, path, pictureSize, state)) return false;
  loading->follow(state);
  return true;
}

QWidget* generateAIButton(BaseAIBloc* bloc) {
  const AIPanelManager& panel = AIPanelManager::instance();
  const QSizeF size(m::generateWidth, m::generateHeight);
  QWidget* button = nullptr;
  // The switch covers every state and returns early for GetImage, so button is set whenever it is
  // used below.
  switch (panel.genState) {
    case EnumAIState::Normal:
    case EnumAIState::PushImage: {
      // As in confirmCancel, the retry is skipped if the bloc is gone by the time of the tap.
      const QPointer<BaseAIBloc> target(bloc);
      button = new ImageTap(
          [target] {
            if (target) target->onDoTaskAgain(false);
          },
          pillFace(I18N::text(LangKey::generate), whiteText(m::generateTextSize), size,
                   pill({themeColor(c::gradientStart), themeColor(c::gradientEnd)})));
      break;
    }
    case EnumAIState::Uploading:
      // While uploading, the grey button only explains with a toast and starts nothing.
      button = new ImageTap(
          [] { UIX::of().showToastLangFormat(LangKey::obtain_ps_area_tip); },
          pillFace(I18N::text(LangKey::ai_processing),
                   widgets::Font_Semibold_600({.color = themeColor(c::greyText), .fontSize = sd(m::generateTextSize)}),
                   size, pill({themeColor(c::greyStart), themeColor(c::greyEnd)})));
      break;
    case EnumAIState::Generating:
    case EnumAIState::Sorting:
      // During generating or sorting, a tap asks for confirmation and then cancels.
      button = new ImageTap([bloc] { confirmCancel(bloc); },
                            new AiProgressButton(panel.genProgress, I18N::text(panel.genState == EnumAIState::Generating
                                                                                   ? LangKey::generating
                                                                                   : LangKey::sorting)));
      break;
    case EnumAIState::GetImage:
      return nullptr;
  }
  button->setObjectName(QStringLiteral("generateAIButton"));
  // In every state that reaches here generateKind has a value, so the empty fallback is not hit.
  button->setProperty(kGenerateKindProperty, generateKind(bloc).value_or(QString()));
  return button;
}

bool updateGenerateAIButton(QWidget* button, BaseAIBloc* bloc) {
  const std::optional<QString> kind = generateKind(bloc);
  // With no button, success means nothing should be shown, which is true only while the kind is
  // empty in the GetImage state.
  if (!button) return !kind;
  if (!kind || button->property(kGenerateKindProperty).toString() != *kind) return false;
  // findChild searches all descendants, and only progress faces carry this name, so ready and busy
  // buttons skip the progress update.
  if (auto* face = dynamic_cast<AiProgressButton*>(button->findChild<QWidget*>(QStringLiteral("aiProgressFace"))))
    face->setProgress(AIPanelManager::instance().genProgress);
  return true;
}

QWidget* getAIWinTapBar(int selected, const QList<l10n::LangKey>& keys, std::function<void(int)> onSelect) {
  auto* bar = new AiTabBar();
  bar->setObjectName(QStringLiteral("aiWinTapBar"));
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  for (int i = 0; i < keys.size(); ++i) {
    auto* tab = new CommonTap(
        [onSelect, i] {
          if (onSelect) onSelect(i);
        },
        new AiTab(I18N::text(keys.at(i)), i == selected));
    tab->setObjectName(QStringLiteral("aiWinTab%1").arg(i));
    row->addWidget(tab);
  }
  // The stretch keeps the tabs packed at the left at their measured widths.
  row->addStretch(1);
  return bar;
}

QWidget* InsertBtn(bool enabled, std::function<void()> onTap) {
  // The flag only picks grey or coloured gradients; the tap callback is attached either way.
  const QRgb from = enabled ? c::gradientStart : c::greyStart;
  const QRgb to = enabled ? c::gradientEnd : c::greyEnd;
  auto* face = pillFace(I18N::text(LangKey::insert_ps), whiteText(m::insertTextSize), {m::insertWidth, m::insertHeight},
                        pill({themeColor(from), themeColor(to)}));
  auto* button = new CommonTap(
      [onTap = std::move(onTap)] {
        if (onTap) onTap();
      },
      face);
  button->setObjectName(QStringLiteral("insertBtn"));
  // Centred in the full height it is given.
  auto* holder = new QWidget();
  holder->setAttribute(Qt::WA_TranslucentBackground);
  auto* column = new QVBoxLayout(holder);
  column->setContentsMargins(0, 0, 0, 0);
  column->addWidget(button, 0, Qt::AlignCenter);
  return holder;
}

// Uses the theme's default side space around the chevron.
QWidget* Arrow(bool left, std::function<void()> onTap) { return Arrow(left, std::move(onTap), m::arrowSpace); }

QWidget* Arrow(bool left, std::function<void()> onTap, double sideSpace) {
  auto* box = new QWidget();
  box->setAttribute(Qt::WA_TranslucentBackground);
  auto* row = new QHBoxLayout(box);
  // The margins are inside the tap area, so the whole padded box responds, not just the icon.
  row->setContentsMargins(sdPx(sideSpace), 0, sdPx(sideSpace), 0);
  row->addWidget(new AiChevron(left), 0, Qt::AlignCenter);
  auto* tap = new CommonTap(
      [onTap = std::move(onTap)] {
        if (onTap) onTap();
      },
      box);
  // The left arrow is the mirrored one, and the object names tell the two apart.
  tap->setObjectName(left ? QStringLiteral("arrowLeft") : QStringLiteral("arrowRight"));
  return tap;
}

QWidget* getWinMainBtn(const QString& text, QSizeF size, QMarginsF margin, std::function<void()> onTap) {
  widgets::BoxDecoration d;
  d.fill = widgets::BoxDecoration::Fill::solid;
  d.colors = {themeColor(c::mainButtonFill)};
  d.edgeColor = themeColor(c::mainButtonBorder);
  // The edge width is a plain 1 px and is not scaled.
  d.edgeWidth = 1;
  d.radius = sd(m::pillRadius);
  // The size and margins are design units and are scaled here; the line height is passed to the
  // font style without sd.
  const QSizeF scaled(sd(size.width()), sd(size.height()));
  const QMarginsF scaledMargin(sd(margin.left()), sd(margin.top()), sd(margin.right()), sd(margin.bottom()));
  auto* face = new widgets::PillButton(
      text,
      widgets::Font_Semibold_600(
          {.color = Qt::white, .fontSize = sd(m::mainButtonTextSize), .height = m::mainButtonLineHeight}),
      {{scaled, d}}, scaled.width(), scaledMargin);
  auto* button = new CommonTap(
      [onTap = std::move(onTap)] {
        if (onTap) onTap();
      },
      face);
  button->setObjectName(QStringLiteral("winMainBtn"));
  return button;
}

}  // namespace ai_base
