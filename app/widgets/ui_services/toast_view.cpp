/*
 * Shows a toast as a child widget of its host. present stores the text and style, lays them out
 * into wrapped lines and a box placed inside the host, then shows the toast above its siblings and
 * restarts a single-shot timer whose timeout hides it. relayout builds the QTextLayout that
 * paintEvent draws over a rounded background, so paintEvent draws nothing until a layout with text
 * exists.
 */
#include "app/widgets/ui_services/toast_view.h"

#include <algorithm>
#include <cmath>

#include <QPainter>
#include <QPainterPath>
#include <QTextOption>

#include "app/plateform_adapter/screen_adapter2.h"
#include "app/theme/theme.h"

ToastStyle ToastStyle::bottom() {
  return {Placement::bottom, theme::metrics::toastFontSize, theme::metrics::toastPaddingH,
          theme::metrics::toastPaddingV};
}

ToastStyle ToastStyle::center(double fontSize) {
  return {Placement::center, fontSize, theme::metrics::centerToastPaddingH, theme::metrics::centerToastPaddingV};
}

ToastView::ToastView(QWidget* host) : QWidget(host) {
  // A toast only informs; clicks go to whatever lies beneath it.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  // Single-shot, so each present hides the toast once; starting a running timer restarts it, which
  // gives a replacing toast the full duration again.
  hideTimer_.setSingleShot(true);
  connect(&hideTimer_, &QTimer::timeout, this, &ToastView::dismiss);
  hide();
}

void ToastView::present(const QString& text, const ToastStyle& style, int durationMs) {
  text_ = text;
  style_ = style;
  relayout();
  show();
  raise();
  update();
  hideTimer_.start(durationMs);
}

void ToastView::dismiss() {
  hideTimer_.stop();
  hide();
}

void ToastView::relayout() {
  QWidget* host = parentWidget();
  // Without a host or with empty text, the previous layout and geometry stay as they were.
  if (!host || text_.isEmpty()) return;
  const double padH = sd(style_.paddingH);
  const double padV = sd(style_.paddingV);
  const double lineHeight = sd(style_.fontSize) * theme::metrics::toastLineHeight;
  const double maxBoxWidth = std::min(sd(theme::metrics::toastMaxWidth), double(host->width()));
  // Kept at least 1 so that a host narrower than the two paddings still gives a positive wrap
  // width.
  const double maxTextWidth = std::max(1.0, maxBoxWidth - 2 * padH);

  QFont font = this->font();
  // The pixel size is rounded and kept at least 1, since a zero size is not usable.
  font.setPixelSize(std::max(1, int(std::lround(sd(style_.fontSize)))));
  layout_ = std::make_unique<QTextLayout>(text_, font);
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout_->setTextOption(option);
  layout_->beginLayout();
  double textWidth = 0;
  int lines = 0;
  for (QTextLine line = layout_->createLine(); line.isValid(); line = layout_->createLine()) {
    line.setLineWidth(maxTextWidth);
    // Each line gets a box of the style's line height with its glyphs centred in it, which is
    // how a line height below 1 tightens multi-line toasts.
    const double top = lines * lineHeight + (lineHeight - line.height()) / 2;
    line.setPosition(QPointF(padH, padV + top));
    textWidth = std::max(textWidth, line.naturalTextWidth());
    ++lines;
  }
  layout_->endLayout();

  const QSize box(int(std::ceil(std::min(maxBoxWidth, textWidth + 2 * padH))),
                  int(std::ceil(lines * lineHeight + 2 * padV)));
  const int x = (host->width() - box.width()) / 2;
  const int y = style_.placement == ToastStyle::Placement::center
                    ? (host->height() - box.height()) / 2
                    : host->height() - int(std::lround(sd(theme::metrics::toastBottomMargin))) - box.height();
  setGeometry(QRect(QPoint(x, y), box));
}

void ToastView::paintEvent(QPaintEvent*) {
  if (!layout_) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const double radius = sd(theme::radii::toast);
  QPainterPath box;
  box.addRoundedRect(QRectF(rect()), radius, radius);
  painter.fillPath(box, QColor::fromRgba(theme::colors::toastBackground));
  painter.setPen(QColor::fromRgba(theme::colors::toastText));
  layout_->draw(&painter, QPointF(0, 0));
}
