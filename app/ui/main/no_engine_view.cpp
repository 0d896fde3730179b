/*
 * Builds the page the main frame shows when there is no engine. A vertically centred block holds
 * the logo, the empty-list icon, a wrapped message and a connect button; a footer line and the
 * footer logo sit at the bottom. The connect button's face layers its label over a stretched
 * button image. The button gets a fixed height at construction, and its width is recomputed on
 * every resize so that it spans the page minus an inset on each side. paintEvent fills the
 * background and draws the version text straight onto the page, in the bottom-left corner.
 */
#include "app/ui/main/no_engine_view.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QPainter>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "app/global/build_config.h"
#include "app/l10n/i18n.h"
#include "app/theme/theme.h"
#include "app/widgets/common/units.h"
#include "app/widgets/fonts/font_style.h"
#include "app/widgets/image_loader/asset_image.h"
#include "foundation/widget_collections/scale_tap.h"

namespace {
// Packs the colour and size into the semibold font's argument struct; every other field keeps the
// default that SemiboldArgs gives it.
widgets::TextStyle frameSemibold(const QColor& color, double fontSize) {
  widgets::SemiboldArgs args;
  args.color = color;
  args.fontSize = fontSize;
  return widgets::Font_Semibold_600(args);
}

namespace fm = theme::frame::metrics;
namespace fc = theme::frame::colors;
using widgets::sdPx;
using widgets::themeColor;

// The connect button's face: its text over the generate button's picture, stretched to the width.
QWidget* connectFace() {
  auto* face = new QWidget();
  auto* stack = new QStackedLayout(face);
  // StackAll shows every layer at the same time instead of only the current one. This is what lets
  // the text sit over the image.
  stack->setStackingMode(QStackedLayout::StackAll);
  auto* text = new widgets::TextView(I18N::text(l10n::LangKey::connect_engine),
                                     frameSemibold(themeColor(theme::colors::white), sd(fm::connectTextSize)));
  stack->addWidget(text);
  stack->addWidget(new widgets::AssetImage(I18N::img(LangImgKey::bg_gen_btn), std::nullopt, widgets::ImageFit::fill));
  // The image is added after the text, so the text must be raised to be drawn on top of it.
  text->raise();
  return face;
}
}  // namespace

NoEngineView::NoEngineView(std::function<void()> onConnect, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("noEnginePage"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  // Equal stretches above the logo and below the button centre the whole block in the space above
  // the footer.
  column->addStretch(1);
  column->addWidget(
      new widgets::AssetImage(I18N::img(LangImgKey::logo_name), QSizeF(sd(fm::logoWidth), sd(fm::logoHeight))), 0,
      Qt::AlignHCenter);
  column->addWidget(
      new widgets::AssetImage(I18N::img(LangImgKey::ic_empty), QSizeF(sd(fm::emptyIcon), sd(fm::emptyIcon))), 0,
      Qt::AlignHCenter);
  column->addSpacing(sdPx(fm::emptyIconGap));
  auto* empty = new widgets::TextView(I18N::text(l10n::LangKey::empty_engine_list),
                                      widgets::Font_Regular_400(themeColor(fc::emptyText), sd(fm::emptyTextSize)));
  empty->setObjectName(QStringLiteral("noEngineText"));
  // Wrapping keeps a long translated message inside the page width.
  empty->setWordWrap(true);
  column->addWidget(empty, 0, Qt::AlignHCenter);
  column->addSpacing(sdPx(fm::emptyTextGap));
  connectButton_ = new widget_collections::ImageTap(std::move(onConnect), connectFace());
  connectButton_->setObjectName(QStringLiteral("connectEngineButton"));
  // Only the height is fixed here. The width depends on the page width and is set in resizeEvent.
  connectButton_->setFixedHeight(sdPx(fm::connectHeight));
  column->addWidget(connectButton_, 0, Qt::AlignHCenter);
  column->addStretch(1);

  footerLine_ = new QWidget();
  // Clamped to at least one pixel, so the line stays visible when the scaled thickness rounds down
  // to zero.
  footerLine_->setFixedHeight(std::max(1, sdPx(fm::footerLine)));
  // Auto-fill paints the Window colour from the palette, so the line needs no paintEvent of its
  // own.
  footerLine_->setAutoFillBackground(true);
  QPalette palette = footerLine_->palette();
  palette.setColor(QPalette::Window, themeColor(fc::footerLine));
  footerLine_->setPalette(palette);
  column->addWidget(footerLine_);
  column->addSpacing(sdPx(fm::footerPadding));
  column->addWidget(new widgets::AssetImage(I18N::img(LangImgKey::logo_name_1),
                                            QSizeF(sd(fm::footerLogoWidth), sd(fm::footerLogoHeight))),
                    0, Qt::AlignHCenter);
  column->addSpacing(sdPx(fm::footerPadding));
}

void NoEngineView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // For example, a 300 px page with a 20 px inset gives a 260 px button. A page narrower than both
  // insets together gives 0 instead of a negative width.
  connectButton_->setFixedWidth(std::max(0, width() - 2 * sdPx(fm::connectInset)));
}

void NoEngineView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), themeColor(fc::background));
  // The version sits in the bottom-left corner, beside the footer logo.
  const widgets::TextStyle style = widgets::Font_Regular_400(themeColor(fc::versionText), sd(fm::versionSize));
  // Uses the same "V" plus version-name text as the navigation menu.
  const QString text = QStringLiteral("V") + BuildConfig::get().appVersionName;
  const QSizeF size = widgets::measureText(text, style);
  const double inset = sd(fm::versionInset);
  // The text rect starts one inset in from the left and ends one inset above the bottom edge, so
  // its top is the height minus the inset minus the text height. The rect is one pixel wider than
  // the measured text.
  widgets::paintText(painter, QRectF(inset, height() - inset - size.height(), size.width() + 1, size.height()), text,
                     style, Qt::AlignLeft | Qt::AlignVCenter);
}
