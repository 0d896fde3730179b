/*
 * Builds the app's pill buttons. A PillButton face paints its stacked BoxDecoration layers centred
 * in its content rect, then its text over them, and wrapInTap pairs the face with an ImageTap that
 * carries the action. The ButtonWidgets factories choose the layers. CommonButton stacks a border
 * layer larger than the given size under a fill layer smaller than it, while the two primary
 * buttons use a single gradient pill. faceOf finds the PillButton inside a ScaleTap.
 */
#include "app/widgets/buttons/button_widgets.h"

#include <cmath>

#include <QPainter>

#include "app/plateform_adapter/screen_adapter2.h"
#include "app/theme/theme.h"
#include "app/widgets/common/units.h"

namespace widgets {
namespace {

using widget_collections::ImageTap;

ImageTap* wrapInTap(PillButton* face, ButtonWidgets::Action action) {
  // A null action is passed on as an empty Action.
  auto* tap = new ImageTap(action ? std::move(action) : ButtonWidgets::Action(), face);
  // The tap is fixed to the face's size hint, so the face's layers and margins decide how big the
  // tap is.
  tap->setFixedSize(face->sizeHint());
  return tap;
}

// The pill of the two main-window buttons: a gradient with an edge that keeps its room but shows
// nothing.
BoxDecoration mainPill(QRgb from, QRgb to, double edgeWidth) {
  BoxDecoration pill;
  pill.fill = BoxDecoration::Fill::gradientLeftToRight;
  pill.colors = {themeColor(from), themeColor(to)};
  // A transparent edge still counts in edgeInset but draws nothing, since paint skips an edge with
  // alpha 0.
  pill.edgeColor = Qt::transparent;
  pill.edgeWidth = edgeWidth;
  pill.radius = sd(theme::radii::pill);
  return pill;
}

ImageTap* mainButton(const QString& text, const TextStyle& style, BoxDecoration pill, double height,
                     const QMarginsF& margin, ButtonWidgets::Action action, double width) {
  // The label keeps clear of the round ends: a long one is cut there rather than running into the curve.
  const double textBox = width - 2 * pill.edgeInset() - height / 2;
  std::vector<PillButton::Layer> layers{{QSizeF(width, height), std::move(pill)}};
  return wrapInTap(new PillButton(text, style, std::move(layers), textBox, margin), std::move(action));
}

}  // namespace

PillButton::PillButton(QString text, TextStyle textStyle, std::vector<Layer> layers, double textBoxWidth,
                       QMarginsF margin, QWidget* parent)
    : QWidget(parent),
      text_(std::move(text)),
      textStyle_(std::move(textStyle)),
      layers_(std::move(layers)),
      textBoxWidth_(textBoxWidth),
      margin_(margin) {
  setAttribute(Qt::WA_TranslucentBackground);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void PillButton::setText(const QString& text) {
  text_ = text;
  update();
}

QRectF PillButton::contentRect() const { return QRectF(rect()).marginsRemoved(margin_); }

QSize PillButton::sizeHint() const {
  QSizeF largest;
  for (const auto& layer : layers_) largest = largest.expandedTo(layer.size);
  // The largest layer plus the margins, rounded up. Layers of 120×40 and 116×36 with margins of 4
  // on each side give 128×48.
  return {static_cast<int>(std::ceil(largest.width() + margin_.left() + margin_.right())),
          static_cast<int>(std::ceil(largest.height() + margin_.top() + margin_.bottom()))};
}

void PillButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  // All layers share one centre, so a smaller layer sits evenly inside a larger one painted before
  // it.
  const QPointF centre = contentRect().center();
  for (const auto& layer : layers_) {
    QRectF box(QPointF(), layer.size);
    box.moveCenter(centre);
    layer.decoration.paint(painter, box);
  }
  // A negative text width, such as one from a very narrow button, is clamped to 0.
  QRectF textBox(0, 0, std::max(0.0, textBoxWidth_), contentRect().height());
  textBox.moveCenter(centre);
  paintText(painter, textBox, text_, textStyle_, Qt::AlignCenter);
}

ImageTap* ButtonWidgets::CommonButton(const QString& text, const std::vector<QColor>& fillColors,
                                      const std::vector<QColor>& borderColors, double height, Action action,
                                      const TextStyle& textStyle, double width) {
  const double delta = sd(theme::metrics::commonButtonLayerDelta);
  // The border layer is delta larger and the fill layer delta smaller than the given size. For
  // width 100 and delta 2 that is 102 and 98. The border comes first, so it is painted underneath.
  std::vector<PillButton::Layer> layers{
      {QSizeF(width + delta, height + delta), borderDecoration(borderColors)},
      {QSizeF(width - delta, height - delta), bgDecoration(fillColors)},
  };
  auto* face = new PillButton(text, textStyle, std::move(layers), width - sd(theme::metrics::commonButtonTextInset));
  return wrapInTap(face, std::move(action));
}

ImageTap* ButtonWidgets::primaryActiveButton(const QString& text, double height, const QMarginsF& margin, Action action,
                                             double width) {
  const TextStyle style = Font_Semibold_600({.color = themeColor(theme::colors::white),
                                             .fontSize = sd(theme::metrics::primaryButtonFontSize),
                                             .height = 1.0});
  return mainButton(text, style,
                    mainPill(theme::colors::primaryGradientStart, theme::colors::primaryGradientEnd,
                             sd(theme::metrics::buttonEdgeWide)),
                    height, margin, std::move(action), width);
}

ImageTap* ButtonWidgets::primaryNegativeGreyButton(const QString& text, double height, const QMarginsF& margin,
                                                   Action action, double width) {
  // The grey button builds its style field by field, with weight 700 rather than the semibold
  // helper.
  TextStyle style;
  style.color = themeColor(theme::colors::negativeButtonText);
  style.fontSize = sd(theme::metrics::primaryButtonFontSize);
  style.fontWeight = 700;
  style.height = 1.0;
  // A hairline edge: it takes no room.
  return mainButton(text, style, mainPill(theme::colors::negativeGradientStart, theme::colors::negativeGradientEnd, 0),
                    height, margin, std::move(action), width);
}

BoxDecoration ButtonWidgets::bgDecoration(const std::vector<QColor>& colors) {
  BoxDecoration decoration;
  decoration.radius = sd(theme::radii::pill);
  // Two or more colours give a gradient whose transparent shadow and edge draw nothing. The edge
  // still keeps its inset room.
  if (colors.size() >= 2) {
    decoration.fill = BoxDecoration::Fill::gradientLeftToRight;
    decoration.colors = colors;
    decoration.shadowColor = Qt::transparent;
    decoration.shadowSpread = sd(theme::metrics::buttonShadowSpread);
    decoration.edgeColor = Qt::transparent;
    decoration.edgeWidth = sd(theme::metrics::buttonEdgeWide);
    return decoration;
  }
  // With one colour, the fill, shadow and edge all use that colour, so the shadow widens the solid
  // pill by the spread. With no colour it is white with the wide edge instead of the thin one.
  const QColor colour = colors.empty() ? themeColor(theme::colors::white) : colors.front();
  decoration.fill = BoxDecoration::Fill::solid;
  decoration.colors = {colour};
  decoration.shadowColor = colour;
  decoration.shadowSpread = sd(theme::metrics::buttonShadowSpread);
  decoration.edgeColor = colour;
  decoration.edgeWidth = sd(colors.empty() ? theme::metrics::buttonEdgeWide : theme::metrics::buttonEdgeThin);
  return decoration;
}

BoxDecoration ButtonWidgets::borderDecoration(const std::vector<QColor>& colors) {
  BoxDecoration decoration;
  decoration.radius = sd(theme::radii::pill);
  // With no colours only the radius is set, so paintsNothing is true.
  if (colors.empty()) return decoration;
  if (colors.size() == 1) {
    decoration.fill = BoxDecoration::Fill::solid;
    decoration.colors = colors;
    decoration.shadowColor = colors.front();
    decoration.shadowSpread = sd(theme::metrics::buttonShadowSpread);
    decoration.edgeColor = colors.front();
    decoration.edgeWidth = 0;
    return decoration;
  }
  // Several colours give a top-to-bottom gradient with a white hairline edge and no shadow.
  decoration.fill = BoxDecoration::Fill::gradientTopToBottom;
  decoration.colors = colors;
  decoration.edgeColor = themeColor(theme::colors::white);
  decoration.edgeWidth = 0;
  return decoration;
}

PillButton* ButtonWidgets::faceOf(const QWidget* button) {
  // Returns null when the widget is not a ScaleTap or its child is not a PillButton.
  auto* tap = qobject_cast<const widget_collections::ScaleTap*>(button);
  return tap ? qobject_cast<PillButton*>(tap->child()) : nullptr;
}

}  // namespace widgets
