#include "app/widgets/dialogs/dialog_style.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include "app/plateform_adapter/screen_adapter2.h"
#include "foundation/widget_collections/scale_tap.h"

namespace dialogs {
namespace {

QFont familyFont(int weight) {
  QFont font;
  font.setFamilies({QStringLiteral("PingFang-SC-Regular"), QStringLiteral("Noto Sans CJK SC")});
  font.setWeight(QFont::Weight(weight));
  return font;
}

class PillButton : public QWidget {
 public:
  PillButton(const QString& text, QList<QColor> fills, QSizeF size, double textSize)
      : text_(text), fills_(std::move(fills)), style_(semiboldText(textSize)) {
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(px(size.width()), px(size.height()));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath pill;
    const QRectF box(rect());
    pill.addRoundedRect(box, box.height() / 2, box.height() / 2);
    if (fills_.size() >= 2) {
      QLinearGradient gradient(box.topLeft(), box.topRight());
      for (int i = 0; i < fills_.size(); ++i) gradient.setColorAt(double(i) / (fills_.size() - 1), fills_[i]);
      painter.fillPath(pill, gradient);
    } else {
      painter.fillPath(pill, fills_.isEmpty() ? QColor(Qt::white) : fills_.first());
    }
    QFont font = style_.font;
    font.setPixelSize(fontPx(style_.size));
    painter.setFont(font);
    painter.setPen(style_.color);
    const QRectF textBox = box.adjusted(sd(15), 0, -sd(15), 0);
    painter.drawText(textBox, Qt::AlignCenter | Qt::TextSingleLine,
                     painter.fontMetrics().elidedText(text_, Qt::ElideRight, int(textBox.width())));
  }

 private:
  QString text_;
  QList<QColor> fills_;
  DialogTextStyle style_;
};

}  // namespace

DialogTextStyle regularText(double size, QRgb color) {
  DialogTextStyle style;
  style.size = size;
  style.color = QColor::fromRgba(color);
  style.font = familyFont(400);
  return style;
}

DialogTextStyle semiboldText(double size, QRgb color) {
  DialogTextStyle style = regularText(size, color);
  style.font = familyFont(500);
  return style;
}

QList<QColor> primaryFill() {
  return {QColor::fromRgba(theme::dialog::colors::primaryGradientStart),
          QColor::fromRgba(theme::dialog::colors::primaryGradientEnd)};
}

QList<QColor> secondaryFill() { return {QColor::fromRgba(theme::dialog::colors::secondaryButton)}; }

QWidget* commonButton(const QString& text, const QList<QColor>& fills, QSizeF size, double textSize,
                      std::function<void()> onTap) {
  auto* tap = new widget_collections::ImageTap(std::move(onTap), new PillButton(text, fills, size, textSize));
  tap->setCursor(Qt::PointingHandCursor);
  return tap;
}

}  // namespace dialogs
