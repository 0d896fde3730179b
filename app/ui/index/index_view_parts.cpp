/*
 * Builds the small widgets and styling helpers the index screen's view is put together from: text
 * styles and labels, icon taps, input styling, painted backgrounds, dividers, blocks, prompt tabs
 * and button faces. Design units become pixels through sd and sdPx. Painted widgets keep the raw
 * QRgb and call themeColor in paintEvent. HoverTip and ResizeWatcher are event filters parented to
 * the widget they watch, so they go away with it.
 */
#include "app/ui/index/index_view_parts.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "app/l10n/i18n.h"
#include "app/theme/theme.h"
#include "app/widgets/common/units.h"
#include "app/widgets/image_loader/asset_image.h"
#include "app/widgets/image_loader/tip_title.h"
#include "foundation/widget_collections/scale_tap.h"

namespace index_view_parts {
namespace {

namespace tm = theme::index::metrics;
namespace tc = theme::index::colors;
using widgets::sdPx;
using widgets::themeColor;

// The prompt-word editor button's own text size and side room, design units.
constexpr double kPromptButtonText = 14;
constexpr double kPromptButtonPadding = 12;

// HexArgb keeps the alpha in the #AARRGGBB form, so a half-transparent theme colour keeps its
// transparency inside a style sheet.
QString cssColor(QRgb value) { return themeColor(value).name(QColor::HexArgb); }

}  // namespace

widgets::TextStyle textStyle(QRgb color, double designSize) {
  return widgets::Font_Regular_400(themeColor(color), sd(designSize));
}

widgets::TextView* text(l10n::LangKey key, const widgets::TextStyle& style, Qt::Alignment alignment) {
  return new widgets::TextView(I18N::text(key), style, alignment);
}

widget_collections::IconTap* iconTap(l10n::LangImgKey key, double designSize, std::function<void()> onTap) {
  // The image gets the fractional design size for drawing, while both it and the tap are fixed to
  // the same whole-pixel side for layout.
  auto* image = new widgets::AssetImage(I18N::img(key), QSizeF(sd(designSize), sd(designSize)));
  image->setFixedSize(sdPx(designSize), sdPx(designSize));
  auto* tap = new widget_collections::IconTap(std::move(onTap), image);
  tap->setFixedSize(sdPx(designSize), sdPx(designSize));
  return tap;
}

void styleTextInput(QPlainTextEdit* field, double designSize) {
  field->setFrameShape(QFrame::NoFrame);
  field->setFont(textStyle(tc::text, designSize).font());
  // The padding is half the row gap in whole pixels, so an odd gap rounds down: a 9 px gap gives 4
  // px.
  field->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; color: %1; padding: %2px; }")
                           .arg(cssColor(tc::text))
                           .arg(sdPx(tm::rowGap) / 2));
  QPalette palette = field->palette();
  palette.setColor(QPalette::PlaceholderText, themeColor(tc::hint));
  field->setPalette(palette);
  field->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void styleSizeField(QLineEdit* field, bool enabled) {
  // A style sheet costs a re-polish; the look changes only with the enabled state.
  const QVariant styled = field->property("styledEnabled");
  // On the first call the property does not exist yet, so the field is always styled once. After
  // that, a call with an unchanged enabled state returns here, which keeps calling this on every
  // emission cheap.
  if (styled.isValid() && styled.toBool() == enabled) return;
  field->setProperty("styledEnabled", enabled);
  field->setFont(textStyle(tc::text, tm::textSize).font());
  field->setStyleSheet(QStringLiteral("QLineEdit { background: %1; color: %2; border: none; border-radius: %3px; }")
                           .arg(cssColor(tc::field), cssColor(enabled ? tc::text : tc::hint))
                           .arg(sdPx(tm::fieldRadius)));
  QPalette palette = field->palette();
  palette.setColor(QPalette::PlaceholderText, themeColor(tc::hint));
  field->setPalette(palette);
}

PageBackground::PageBackground(QRgb color, QWidget* parent) : QWidget(parent), color_(color) {}

void PageBackground::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), themeColor(color_));
}

void PageBackground::resizeEvent(QResizeEvent*) {
  if (onResize) onResize();
}

Divider::Divider(double gap, double thickness, QRgb color, bool vertical, QWidget* parent)
    : QWidget(parent), gap_(gap), thickness_(thickness), color_(color), vertical_(vertical) {
  if (vertical_) {
    // An upright line is the thickness wide, never under 1 px, and as tall as the settings icon,
    // so it lines up with the icons beside it.
    setFixedSize(std::max(1, sdPx(thickness_)), sdPx(tm::settingsIcon));
  } else {
    // Its height is the gap plus the line. The max keeps a sub-pixel thickness such as 0.4 from
    // rounding away to nothing.
    setFixedHeight(sdPx(gap_) + std::max(1, sdPx(thickness_)));
  }
}

void Divider::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const int thickness = std::max(1, sdPx(thickness_));
  if (vertical_) {
    painter.fillRect(QRect(0, 0, thickness, height()), themeColor(color_));
  } else {
    // The line is painted at the bottom edge, which leaves the gap as empty space above it.
    painter.fillRect(QRect(0, height() - thickness, width(), thickness), themeColor(color_));
  }
}

PanelBlock::PanelBlock(double gap, QWidget* parent) : QWidget(parent) {
  rows_ = new QVBoxLayout(this);
  // Only the top margin carries the block's gap; titleGap spaces the rows inside.
  rows_->setContentsMargins(0, sdPx(gap), 0, 0);
  rows_->setSpacing(sdPx(tm::titleGap));
}

void PanelBlock::add(QWidget* row) { rows_->addWidget(row); }

FillWidth::FillWidth(QWidget* child, QWidget* parent) : QWidget(parent), child_(child) {
  child_->setParent(this);
  // The height is taken from the child when it is wrapped, so the child must already have its
  // size. Nothing here follows a later change of the child's height.
  setFixedHeight(child_->height());
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize FillWidth::sizeHint() const { return {child_->width(), child_->height()}; }
// A zero minimum width lets the row shrink below the child's natural width. resizeEvent then
// narrows the child to match.
QSize FillWidth::minimumSizeHint() const { return {0, child_->height()}; }

void FillWidth::resizeEvent(QResizeEvent*) {
  child_->setFixedWidth(width());
  child_->move(0, 0);
}

FieldBox::FieldBox(QRgb color, double designRadius, QWidget* parent)
    : QWidget(parent), color_(color), radius_(designRadius) {}

void FieldBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(themeColor(color_));
  painter.drawRoundedRect(rect(), sd(radius_), sd(radius_));
}

PromptTab::PromptTab(QString text, QWidget* parent) : QWidget(parent), text_(std::move(text)) {
  // The size is fixed once from the measured text, so the tab never changes size when it is
  // selected.
  setFixedSize(sizeHint());
}

void PromptTab::setSelected(bool selected) {
  // Returning early skips a repaint when the state is unchanged.
  if (selected_ == selected) return;
  selected_ = selected;
  update();
}

QSize PromptTab::sizeHint() const {
  const QSizeF textSize = widgets::measureText(text_, textStyle(tc::text, tm::textSize));
  // The tab is at least promptTabWidth wide, or else the text plus a row gap on each side. For
  // example, 60 px of text with an 8 px gap gives 76 px when that is above the minimum.
  return {std::max(sdPx(tm::promptTabWidth), int(textSize.width()) + sdPx(tm::rowGap) * 2), sdPx(tm::promptTabHeight)};
}

void PromptTab::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  if (selected_) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(themeColor(tc::tabHighlight));
    painter.drawRoundedRect(rect(), sd(tm::fieldRadius), sd(tm::fieldRadius));
  }
  widgets::paintText(painter, rect(), text_, textStyle(tc::text, tm::textSize));
}

PromptEditorFace::PromptEditorFace(QWidget* parent)
    : QWidget(parent), text_(I18N::text(l10n::LangKey::prompt_word_edit)) {
  // The size is fixed first, because the background picture and the children below are placed from
  // size() and rect().
  setFixedSize(sizeHint());
  auto* background = new widgets::AssetImage(I18N::img(l10n::LangImgKey::btn_index_prompt_bg), QSizeF(size()),
                                             widgets::ImageFit::fill, this);
  background->setGeometry(rect());
  logo_ = new widgets::AssetImage(I18N::img(l10n::LangImgKey::ic_index_prompt_btn_logo),
                                  QSizeF(sd(tm::promptButtonLogo), sd(tm::promptButtonLogo)),
                                  widgets::ImageFit::contain, this);
  const QRectF label = textRect();
  const int logo = sdPx(tm::promptButtonLogo);
  // The logo sits left of the text with buttonLoadingGap between them, centred vertically.
  // textRect's left edge already leaves exactly that room.
  logo_->setGeometry(int(label.left()) - sdPx(tm::buttonLoadingGap) - logo, (height() - logo) / 2, logo, logo);
  // A child of its own, so it is drawn over the button picture.
  label_ = new widgets::TextView(text_, textStyle(tc::text, kPromptButtonText), Qt::AlignLeft | Qt::AlignVCenter, this);
  label_->setGeometry(label.toAlignedRect());
}

QRectF PromptEditorFace::textRect() const {
  const widgets::TextStyle style = textStyle(tc::text, kPromptButtonText);
  const double logoAndGap = sd(tm::promptButtonLogo) + sd(tm::buttonLoadingGap);
  const double room = width() - 2 * sd(kPromptButtonPadding) - logoAndGap;
  const double textWidth = std::min(room, widgets::measureText(text_, style).width());
  // Example at scale 1: width 200, padding 12, logo 16, gap 4 give logoAndGap 20 and room 156.
  // Text measuring 80 gives left = (200 − 100) / 2 + 20 = 70, so the logo goes at x 50.
  const double left = (width() - (logoAndGap + textWidth)) / 2 + logoAndGap;
  return QRectF(left, 0, textWidth, height());
}

// The design width fits the Chinese label; a longer translation widens the button rather than lose its end.
QSize PromptEditorFace::sizeHint() const {
  const double content = 2 * sd(kPromptButtonPadding) + sd(tm::promptButtonLogo) + sd(tm::buttonLoadingGap) +
                         widgets::measureText(text_, textStyle(tc::text, kPromptButtonText)).width();
  // ceil rounds a fractional content width up, so truncation never clips the last glyph.
  return {std::max(sdPx(tm::promptButtonWidth), int(std::ceil(content))), sdPx(tm::promptButtonHeight)};
}

FollowCheckFace::FollowCheckFace(QWidget* parent) : QWidget(parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(sdPx(tm::buttonLoadingGap));
  const QSizeF icon(sd(tm::checkIcon), sd(tm::checkIcon));
  ticked_ = new widgets::AssetImage(I18N::img(l10n::LangImgKey::ic_agree_1), icon);
  empty_ = new widgets::AssetImage(I18N::img(l10n::LangImgKey::ic_noagree_1), icon);
  // Both boxes are always in the row; setChecked shows just one of them.
  for (auto* image : {ticked_, empty_}) {
    image->setFixedSize(sdPx(tm::checkIcon), sdPx(tm::checkIcon));
    row->addWidget(image);
  }
  row->addWidget(text(l10n::LangKey::follow_target, textStyle(tc::text, tm::textSize), Qt::AlignCenter));
  // This sets the first visibility, since both images start shown.
  setChecked(false);
}

void FollowCheckFace::setChecked(bool checked) {
  checked_ = checked;
  ticked_->setVisible(checked);
  empty_->setVisible(!checked);
}

HoverTip::HoverTip(QWidget* target, std::function<QString()> text, std::function<int()> delayMs)
    : QObject(target), target_(target), text_(std::move(text)), delayMs_(std::move(delayMs)), timer_(new QTimer(this)) {
  timer_->setSingleShot(true);
  connect(timer_, &QTimer::timeout, this, [this] { show(); });
  target->installEventFilter(this);
}

// Hiding here schedules the bubble for deletion, so a tip on screen does not outlive its filter.
HoverTip::~HoverTip() { hide(); }

bool HoverTip::eventFilter(QObject*, QEvent* event) {
  switch (event->type()) {
    case QEvent::Enter:
      // The delay is asked for again on each enter, and a negative value is clamped to an
      // immediate show.
      timer_->start(std::max(0, delayMs_()));
      break;
    case QEvent::Leave:
    case QEvent::Hide:
    case QEvent::MouseButtonPress:
      timer_->stop();
      // Leaving, hiding or clicking stops a pending show and removes any bubble that is already
      // up.
      hide();
      break;
    default:
      break;
  }
  // Returning false lets the target still handle every event it gets.
  return false;
}

void HoverTip::show() {
  // The text is read only when a bubble is created. A bubble that is still alive is only moved and
  // shown again.
  if (!bubble_) bubble_ = new widgets::TipBubble(text_());
  const QRect anchor(target_->mapToGlobal(QPoint(0, 0)), target_->size());
  const QScreen* screen = target_->screen();
  bubble_->placeBelow(
      anchor, screen ? screen->availableGeometry() : QRect(anchor.center() - QPoint(500, 500), QSize(1000, 1000)));
  bubble_->show();
}

void HoverTip::hide() {
  // The pointer is cleared at once, so the next show builds a fresh bubble with the current text.
  if (bubble_) bubble_->deleteLater();
  bubble_ = nullptr;
}

ResizeWatcher::ResizeWatcher(QWidget* watched, std::function<void()> onResize)
    : QObject(watched), onResize_(std::move(onResize)) {
  watched->installEventFilter(this);
}

bool ResizeWatcher::eventFilter(QObject*, QEvent* event) {
  // The resize still reaches the watched widget, because the filter returns false.
  if (event->type() == QEvent::Resize) onResize_();
  return false;
}

}  // namespace index_view_parts
