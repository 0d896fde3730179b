#include "app/widgets/image_loader/tip_title.h"

#include <algorithm>
#include <cmath>

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

#include "app/l10n/i18n.h"
#include "app/plateform_adapter/screen_adapter2.h"
#include "app/theme/theme.h"
#include "app/widgets/common/units.h"
#include "app/widgets/fonts/font_style.h"
#include "app/widgets/image_loader/asset_image.h"

namespace widgets {
namespace {

namespace tipm = theme::metrics;

TextStyle tipTextStyle() { return Font_Regular_400(themeColor(theme::colors::white), sd(tipm::tipFontSize)); }

// Rounded up: on small scales a rounded-down padding leaves the text touching the bubble's edges.
int tipPaddingPx() { return static_cast<int>(std::ceil(sd(tipm::tipPadding) - 1e-6)); }

}  // namespace

TipBubble::TipBubble(QString text, QWidget* parent)
    : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint), text_(std::move(text)) {
  setAttribute(Qt::WA_TranslucentBackground);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_ShowWithoutActivating);
  resize(sizeHint());
}

int TipBubble::shadowReach() const { return std::max(1, sdPx(tipm::tipShadowBlur)); }

QSize TipBubble::sizeHint() const {
  const QSizeF text = measureText(text_, tipTextStyle());
  const int glyphs = QFontMetrics(tipTextStyle().font()).height();
  const int padding = tipPaddingPx();
  const int reach = shadowReach();
  return {static_cast<int>(std::ceil(text.width())) + 2 * padding + 2 * reach,
          std::max(glyphs, static_cast<int>(std::ceil(text.height()))) + 2 * padding + 2 * reach};
}

QRect TipBubble::boxRect() const {
  const int reach = shadowReach();
  return rect().adjusted(reach, reach, -reach, -reach);
}

void TipBubble::placeBelow(const QRect& anchor, const QRect& screen) {
  resize(sizeHint());
  const int margin = sdPx(tipm::tipScreenMargin);
  int x = anchor.center().x() - width() / 2;
  x = std::clamp(x, screen.left() + margin, std::max(screen.left() + margin, screen.right() + 1 - margin - width()));
  int y = anchor.center().y() + sdPx(tipm::tipVerticalOffset);
  // Above the anchor when the screen ends below it.
  if (y + height() > screen.bottom() + 1) y = anchor.center().y() - sdPx(tipm::tipVerticalOffset) - height();
  move(x, y);
}

void TipBubble::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  const QRectF box = boxRect();
  const double radius = sd(theme::radii::tip);
  // A soft edge of the shadow colour fading out over the blur.
  const QColor shadow = QColor::fromRgba(theme::colors::tipShadow);
  const int reach = shadowReach();
  for (int i = reach; i >= 1; --i) {
    QColor ring = shadow;
    ring.setAlphaF(shadow.alphaF() / (i + 1));
    painter.setBrush(ring);
    painter.drawRoundedRect(box.adjusted(-i, -i, i, i), radius + i, radius + i);
  }
  painter.setBrush(QColor::fromRgba(theme::colors::tipFill));
  painter.drawRoundedRect(box, radius, radius);
  const int padding = tipPaddingPx();
  paintText(painter, QRectF(box).adjusted(padding, padding, -padding, -padding), text_, tipTextStyle(),
            Qt::AlignLeft | Qt::AlignVCenter);
}

TipIcon::TipIcon(QString tip, QWidget* parent) : QWidget(parent), tip_(std::move(tip)) {
  setAttribute(Qt::WA_Hover);
  setAttribute(Qt::WA_TranslucentBackground);
  const int size = sdPx(tipm::tipIconSize);
  setFixedSize(size, size);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new AssetImage(I18N::img(LangImgKey::ic_tip), QSizeF(size, size)));
}

TipIcon::~TipIcon() { hideTip(); }

void TipIcon::showTip() {
  if (!bubble_) bubble_ = new TipBubble(tip_);
  const QRect anchor(mapToGlobal(QPoint(0, 0)), size());
  const QScreen* shown = screen();
  bubble_->placeBelow(
      anchor, shown ? shown->availableGeometry() : QRect(anchor.center() - QPoint(500, 500), QSize(1000, 1000)));
  bubble_->show();
}

void TipIcon::hideTip() {
  if (bubble_) bubble_->deleteLater();
  bubble_ = nullptr;
}

void TipIcon::enterEvent(QEnterEvent* event) {
  showTip();
  QWidget::enterEvent(event);
}

void TipIcon::leaveEvent(QEvent* event) {
  hideTip();
  QWidget::leaveEvent(event);
}

void TipIcon::hideEvent(QHideEvent* event) {
  hideTip();
  QWidget::hideEvent(event);
}

TipTitle::TipTitle(const QString& title, const QString& tip, QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TranslucentBackground);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(sdPx(tipm::tipTitleGap));
  title_ = new TextView(title, Font_Regular_400(themeColor(theme::colors::white), sd(tipm::tipTitleFontSize)),
                        Qt::AlignLeft | Qt::AlignVCenter);
  icon_ = new TipIcon(tip);
  row->addWidget(title_, 0, Qt::AlignVCenter);
  row->addWidget(icon_, 0, Qt::AlignVCenter);
  row->addStretch(1);
}

TipTitle* tipTitle(const QString& title, const QString& tip) { return new TipTitle(title, tip); }

}  // namespace widgets
