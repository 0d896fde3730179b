#pragma once

#include <functional>
#include <optional>

#include <QColor>
#include <QFont>
#include <QPointer>
#include <QRgb>
#include <QSizeF>
#include <QString>
#include <QWidget>

#include "app/l10n/lang_img_key.h"
#include "app/theme/theme.h"
#include "app/widgets/fonts/font_style.h"
#include "app/widgets/image_loader/asset_image.h"

class QVBoxLayout;

// The parts every shared dialog is put together from. Sizes are design units unless a name says px.
namespace dialogs {

// Text laid out once, at construction, into a column: `columnWidth` fixes the width; without it the
// widget is as wide as its longest line, at most `maxWidth` (both design units). Lines wrap at word
// boundaries (anywhere in CJK text), keep the style's line height and never run outside the widget.
class DialogText : public QWidget {
  Q_OBJECT
 public:
  DialogText(QString text, widgets::TextStyle style, Qt::Alignment alignment, std::optional<double> columnWidth,
             std::optional<double> maxWidth = std::nullopt, QWidget* parent = nullptr);

  const QString& text() const { return text_; }
  const widgets::TextStyle& style() const { return style_; }
  QSize sizeHint() const override { return size(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString text_;
  widgets::TextStyle style_;
  Qt::Alignment alignment_;
};

// The picture of an image key (I18N.img) fitted into a box of `designSize`.
widgets::AssetImage* keyImage(l10n::LangImgKey key, QSizeF designSize);

// The rounded panel a dialog draws on. With a bar, the bar's colour fills the top of the panel
// inside the rounded outline.
class DialogPanel : public QWidget {
  Q_OBJECT
 public:
  DialogPanel(QRgb fill, double radius, QWidget* parent = nullptr);

  void setTopBar(QRgb color, double height);
  QColor fill() const { return fill_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor fill_;
  double radius_;
  std::optional<QColor> barColor_;
  double barHeight_ = 0;
};

// A rounded box of the field colour (path box, share text).
class FieldBox : public QWidget {
  Q_OBJECT
 public:
  FieldBox(QRgb fill, double radius, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor fill_;
  double radius_;
};

// Makes `view` one panel of the panel colour, `width` wide (and `height` high when given), with the
// usual padding; answers the panel's column for the contents.
QVBoxLayout* panelColumn(QWidget* view, double radius, double width, std::optional<double> height = std::nullopt);

// The close icon in the top right corner of a panel `panelWidth` wide.
void placeCloseIcon(QWidget* view, double panelWidth, double iconSize);

// The close icon (ic_close) at the given size; its tap closes the dialog that holds `dialogView`,
// and no other.
QWidget* closeIcon(double size, QWidget* dialogView);

// A white text centred on the bg_share_btn picture.
QWidget* imageTextButton(const QString& text, widgets::TextStyle style, QSizeF size, std::function<void()> onTap);

// An underlined link in the link colour.
QWidget* linkText(const QString& text, double size, std::function<void()> onTap);

// A row holding `child` centred, so a layout never stretches it.
QWidget* centred(QWidget* child);

// A design value as whole logical pixels.
int px(double designSize);

}  // namespace dialogs
