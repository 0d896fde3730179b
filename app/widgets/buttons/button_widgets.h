#pragma once

#include <functional>
#include <vector>

#include <QColor>
#include <QMarginsF>
#include <QSizeF>
#include <QString>
#include <QWidget>

#include "app/widgets/buttons/box_decoration.h"
#include "app/widgets/fonts/font_style.h"
#include "foundation/widget_collections/scale_tap.h"

namespace widgets {

// The painted face of a pill button: decorated layers centred over each other, then one line of
// text centred in a box of its own width. Its size is the largest layer plus the margin.
class PillButton : public QWidget {
  Q_OBJECT
 public:
  struct Layer {
    QSizeF size;
    BoxDecoration decoration;
    bool operator==(const Layer&) const = default;
  };

  PillButton(QString text, TextStyle textStyle, std::vector<Layer> layers, double textBoxWidth, QMarginsF margin = {},
             QWidget* parent = nullptr);

  QString text() const { return text_; }
  void setText(const QString& text);
  const TextStyle& textStyle() const { return textStyle_; }
  const std::vector<Layer>& layers() const { return layers_; }
  double textBoxWidth() const { return textBoxWidth_; }
  QMarginsF margin() const { return margin_; }
  // Where the layers and the text sit, margins excluded.
  QRectF contentRect() const;

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString text_;
  TextStyle textStyle_;
  std::vector<Layer> layers_;
  double textBoxWidth_;
  QMarginsF margin_;
};

// Builders of the pill buttons the dialogs and the main window share. Widths, heights and font
// sizes come from the caller already scaled; the builders' own sizes are design units. Each answers
// an ImageTap (owned by whoever adds it to a layout) whose tap runs the action, when one is given,
// through the window's tap debounce.
class ButtonWidgets {
 public:
  using Action = std::function<void()>;

  // The two-layer button of the dialogs: a border layer slightly larger than width × height and a
  // fill layer slightly smaller, holding the text. No border colours: only the fill layer shows.
  static widget_collections::ImageTap* CommonButton(const QString& text, const std::vector<QColor>& fillColors,
                                                    const std::vector<QColor>& borderColors, double height,
                                                    Action action, const TextStyle& textStyle, double width);
  // The main window's call to action: the cyan-to-blue gradient pill with white medium text.
  static widget_collections::ImageTap* primaryActiveButton(const QString& text, double height, const QMarginsF& margin,
                                                           Action action, double width);
  // Its grey counterpart with dark grey bold text.
  static widget_collections::ImageTap* primaryNegativeGreyButton(const QString& text, double height,
                                                                 const QMarginsF& margin, Action action, double width);

  // The fill layer of CommonButton: white without colours, solid with one, a left-to-right
  // gradient with more.
  static BoxDecoration bgDecoration(const std::vector<QColor>& colors);
  // The border layer: nothing without colours, solid with one, a top-to-bottom gradient with more.
  static BoxDecoration borderDecoration(const std::vector<QColor>& colors);

  // The face inside a button these builders made; null for any other widget.
  static PillButton* faceOf(const QWidget* button);
};

}  // namespace widgets
