#pragma once

#include <optional>

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QWidget>

class QPainter;

namespace widgets {

enum class TextDecoration { none, underline, overline, lineThrough };

// How a text is set. A property left unset takes the application default: the family
// "ComicNeue", size 14, regular weight, white.
struct TextStyle {
  std::optional<QColor> color;
  // Logical pixels, already scaled by whoever made the style.
  std::optional<double> fontSize;
  // 100..900, as CSS and QFont::Weight count.
  std::optional<int> fontWeight;
  // Empty: the application's default family.
  QString fontFamily;
  std::optional<TextDecoration> decoration;
  // Line height as a multiple of the font size; unset: the font's own line spacing.
  std::optional<double> height;
  // Extra room after each character, logical pixels.
  std::optional<double> letterSpacing;

  // The family, then the system's CJK faces for characters the family lacks.
  QFont font() const;
  QColor colorOr(const QColor& fallback = Qt::white) const;
  double fontSizeOrDefault() const;
  // The height one line takes in a layout.
  double lineHeight() const;

  bool operator==(const TextStyle&) const = default;
};

// The regular style of almost every text: weight 400 in "PingFang-SC-Regular".
TextStyle Font_Regular_400(const QColor& color, double fontSize,
                           std::optional<TextDecoration> decoration = std::nullopt,
                           std::optional<double> height = std::nullopt);

struct SemiboldArgs {
  std::optional<QColor> color;
  std::optional<TextDecoration> decoration;
  std::optional<double> fontSize;
  std::optional<double> height;
  std::optional<double> letterSpacing;
};

// The emphasised style: "PingFang-SC-Regular" at weight 500 (medium), which is what the design
// calls semibold. Use as Font_Semibold_600({.color = Qt::white, .fontSize = sd(20)}).
TextStyle Font_Semibold_600(const SemiboldArgs& args = {});

// One line of `text` in `style`: its width and its line height.
QSizeF measureText(const QString& text, const TextStyle& style);

// Draws `text` as one line inside `box`, cut with an ellipsis when it does not fit, vertically
// centred on the line box.
void paintText(QPainter& painter, const QRectF& box, const QString& text, const TextStyle& style,
               Qt::Alignment alignment = Qt::AlignCenter);

// A text in a style, one line by default. It asks for room for the whole line and for the font's
// full ascent and descent, so a tight line height never clips a descender. With word wrap on, a text
// wider than the view breaks into centred lines instead of being cut.
class TextView : public QWidget {
  Q_OBJECT
  // Readable by name, as a label's text is, for whoever drives the program from outside.
  Q_PROPERTY(QString text READ text WRITE setText)

 public:
  TextView(QString text, TextStyle style, Qt::Alignment alignment = Qt::AlignCenter, QWidget* parent = nullptr);

  QString text() const { return text_; }
  void setText(const QString& text);
  const TextStyle& style() const { return style_; }
  void setStyle(const TextStyle& style);
  bool wordWrap() const { return wordWrap_; }
  void setWordWrap(bool on);

  QSize sizeHint() const override;
  bool hasHeightForWidth() const override { return wordWrap_; }
  int heightForWidth(int width) const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString text_;
  TextStyle style_;
  Qt::Alignment alignment_;
  bool wordWrap_ = false;
};

}  // namespace widgets
