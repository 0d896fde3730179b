/*
 * Builds the shared dialog parts: a text widget sized once from its own layout, rounded panel and
 * field shapes, and factories for a padded panel column, a corner close icon, picture and link
 * buttons and a centring row. DialogText runs the same layOut helper twice, in the constructor to
 * fix its size and again on each paint against the widget's final width. panelColumn names its
 * panel "panel" and placeCloseIcon looks the panel up by that name, so a dialog calls panelColumn
 * before placeCloseIcon. Design values reach Qt only through px or sd.
 */
#include "app/widgets/dialogs/dialog_kit.h"

#include <cmath>

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QVBoxLayout>

#include "app/l10n/asset_x.h"
#include "app/l10n/i18n.h"
#include "app/plateform_adapter/screen_adapter2.h"
#include "app/widgets/common/units.h"
#include "app/widgets/ui_services/uix.h"
#include "foundation/log_wrapper/log_x.h"
#include "foundation/widget_collections/scale_tap.h"

namespace dialogs {

// Rounds through widgets::sdPx; the dialogs' fixed sizes, margins and spacings go through this.
int px(double designSize) { return widgets::sdPx(designSize); }

namespace {

// Texts break lines with "\n"; a text layout breaks only at line separators.
QString withLineSeparators(QString text) { return text.replace(u'\n', QChar::LineSeparator); }

// height is the sum of the line advances; naturalWidth is the widest line as set, which can be
// narrower than the layout width.
struct TextLines {
  double height = 0;
  double naturalWidth = 0;
};

// Lays the text out into lines of `width` px; with a line height each line gets exactly that
// advance, its glyphs centred in it.
TextLines layOut(QTextLayout& layout, const widgets::TextStyle& style, Qt::Alignment alignment, double width) {
  // Only the horizontal bits reach the text option; vertical centring is done by paintEvent as an
  // offset.
  QTextOption option(alignment & Qt::AlignHorizontal_Mask);
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  layout.setFont(style.font());
  TextLines lines;
  layout.beginLayout();
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(width);
    const double advance = style.height ? style.lineHeight() : line.height();
    line.setPosition(QPointF(0, lines.height + (advance - line.height()) / 2));
    lines.height += advance;
    lines.naturalWidth = std::max(lines.naturalWidth, line.naturalTextWidth());
  }
  // The layout must be ended before draw or line queries are used.
  layout.endLayout();
  return lines;
}

}  // namespace

DialogText::DialogText(QString text, widgets::TextStyle style, Qt::Alignment alignment,
                       std::optional<double> columnWidth, std::optional<double> maxWidth, QWidget* parent)
    : QWidget(parent), text_(std::move(text)), style_(std::move(style)), alignment_(alignment) {
  setAttribute(Qt::WA_TranslucentBackground);
  // Without either width the limit of 1e6 px means lines break only at the line separators.
  const double limit = columnWidth ? sd(*columnWidth) : (maxWidth ? sd(*maxWidth) : 1e6);
  QTextLayout layout(withLineSeparators(text_));
  const TextLines lines = layOut(layout, style_, alignment_, limit);
  // A column width fixes the widget width; otherwise it shrinks to the text. Example: maxWidth
  // giving 300 px and a widest line of 120.4 px gives a width of 121.
  const int width = columnWidth ? int(std::ceil(limit)) : int(std::ceil(std::min(limit, lines.naturalWidth)));
  // At least 1x1, so an empty text still gets a valid fixed size.
  setFixedSize(std::max(width, 1), std::max(int(std::ceil(lines.height)), 1));
}

void DialogText::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::TextAntialiasing);
  painter.setPen(style_.colorOr());
  QTextLayout layout(withLineSeparators(text_));
  // Laid out again at the current width, so wrapping follows the widget's actual size.
  const TextLines lines = layOut(layout, style_, alignment_, width());
  // Vertically centred when the widget was given more room than the text needs.
  const double top = (alignment_ & Qt::AlignVCenter) ? std::max(0.0, (height() - lines.height) / 2) : 0.0;
  layout.draw(&painter, QPointF(0, top));
}

widgets::AssetImage* keyImage(l10n::LangImgKey key, QSizeF designSize) {
  QString path;
  try {
    path = I18N::img(key);
  } catch (const l10n::AssetError& e) {
    // A missing record is a defect of the build; the dialog still opens, without the picture.
    LogX::e(QString::fromUtf8(e.what()));
  }
  // Built even when the lookup failed, then with an empty path; the image keeps its box size
  // either way.
  return new widgets::AssetImage(path, QSizeF(px(designSize.width()), px(designSize.height())));
}

DialogPanel::DialogPanel(QRgb fill, double radius, QWidget* parent)
    : QWidget(parent), fill_(QColor::fromRgba(fill)), radius_(radius) {
  // Lets the corners outside the rounded outline show what lies behind.
  setAttribute(Qt::WA_TranslucentBackground);
}

void DialogPanel::setTopBar(QRgb color, double height) {
  barColor_ = QColor::fromRgba(color);
  barHeight_ = height;
  // Repaints at once so a bar set after showing appears.
  update();
}

void DialogPanel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath outline;
  // The radius is in design units and is converted on every paint.
  outline.addRoundedRect(QRectF(rect()), sd(radius_), sd(radius_));
  painter.fillPath(outline, fill_);
  // No bar until setTopBar has been called.
  if (barColor_) {
    // Everything the panel holds is clipped to its rounded outline, the bar included.
    painter.setClipPath(outline);
    painter.fillRect(QRectF(0, 0, width(), sd(barHeight_)), *barColor_);
  }
}

FieldBox::FieldBox(QRgb fill, double radius, QWidget* parent)
    : QWidget(parent), fill_(QColor::fromRgba(fill)), radius_(radius) {
  setAttribute(Qt::WA_TranslucentBackground);
}

void FieldBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath outline;
  outline.addRoundedRect(QRectF(rect()), sd(radius_), sd(radius_));
  // Same rounded fill as DialogPanel, without a bar.
  painter.fillPath(outline, fill_);
}

QVBoxLayout* panelColumn(QWidget* view, double radius, double width, std::optional<double> height) {
  namespace m = theme::dialog::metrics;
  view->setAttribute(Qt::WA_TranslucentBackground);
  // The panel is the view's only child, held in a zero-margin layout, so the view is exactly the
  // panel's size.
  auto* panel = new DialogPanel(theme::dialog::colors::panel, radius, view);
  panel->setObjectName(QStringLiteral("panel"));
  panel->setFixedWidth(px(width));
  // Without a height the panel grows with its contents.
  if (height) panel->setFixedHeight(px(*height));
  auto* outer = new QVBoxLayout(view);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(panel);
  auto* column = new QVBoxLayout(panel);
  column->setContentsMargins(px(m::paddingSide), px(m::paddingTop), px(m::paddingSide), px(m::paddingBottom));
  // No spacing: callers add every gap explicitly.
  column->setSpacing(0);
  return column;
}

void placeCloseIcon(QWidget* view, double panelWidth, double iconSize) {
  namespace m = theme::dialog::metrics;
  // Falls back to the view itself when no panel of that name exists.
  auto* panel = view->findChild<DialogPanel*>(QStringLiteral("panel"));
  QWidget* icon = closeIcon(iconSize, view);
  // Reparenting to the panel keeps the icon out of the column's layout.
  icon->setParent(panel ? panel : view);
  // Not in the column: the icon sits in the corner and the title keeps the middle.
  icon->move(px(panelWidth) - px(m::closeIconInset) - px(iconSize), px(m::closeIconInset));
  icon->resize(px(iconSize), px(iconSize));
  // Raised so it stays above the column's children.
  icon->raise();
}

QWidget* closeIcon(double size, QWidget* dialogView) {
  // A QPointer, so a tap after the view is destroyed does nothing.
  QPointer<QWidget> view(dialogView);
  auto* icon = keyImage(l10n::LangImgKey::ic_close, QSizeF(size, size));
  auto* tap = new widget_collections::IconTap(
      [view] {
        if (view) UIX::of().closeDialogOf(view);
      },
      icon);
  tap->setObjectName(QStringLiteral("closeIcon"));
  tap->setCursor(Qt::PointingHandCursor);
  return tap;
}

QWidget* imageTextButton(const QString& text, widgets::TextStyle style, QSizeF size, std::function<void()> onTap) {
  auto* background = keyImage(l10n::LangImgKey::bg_share_btn, size);
  auto* layout = new QHBoxLayout(background);
  layout->setContentsMargins(px(10), 0, px(10), 0);
  // The label may be at most 20 design units narrower than the picture, matching the 10 px margins
  // on each side.
  auto* label = new DialogText(text, std::move(style), Qt::AlignHCenter | Qt::AlignVCenter, std::nullopt,
                               size.width() - 20, background);
  layout->addWidget(label, 0, Qt::AlignCenter);
  // The returned widget is the tap wrapping the picture, not the picture itself.
  auto* tap = new widget_collections::ImageTap(std::move(onTap), background);
  tap->setCursor(Qt::PointingHandCursor);
  return tap;
}

QWidget* linkText(const QString& text, double size, std::function<void()> onTap) {
  const widgets::TextStyle style = widgets::Font_Regular_400(widgets::themeColor(theme::dialog::colors::link), sd(size),
                                                             widgets::TextDecoration::underline);
  // No parent here; the tap that wraps the label takes it.
  auto* label = new DialogText(text, style, Qt::AlignHCenter, std::nullopt, 300);
  auto* tap = new widget_collections::CommonTap(std::move(onTap), label);
  tap->setCursor(Qt::PointingHandCursor);
  return tap;
}

QWidget* centred(QWidget* child) {
  auto* row = new QWidget;
  row->setAttribute(Qt::WA_TranslucentBackground);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  // Equal stretches on both sides absorb the row's extra width, so the child keeps its own size.
  layout->addStretch();
  layout->addWidget(child);
  layout->addStretch();
  return row;
}

}  // namespace dialogs
