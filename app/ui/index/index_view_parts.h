#pragma once

#include <functional>

#include <QPointer>
#include <QRgb>
#include <QString>
#include <QWidget>

#include "app/l10n/lang_img_key.h"
#include "app/l10n/lang_key.h"
#include "app/widgets/fonts/font_style.h"

class QLineEdit;
class QPlainTextEdit;
class QTimer;
class QVBoxLayout;

namespace widget_collections {
class IconTap;
}
namespace widgets {
class AssetImage;
class TipBubble;
}  // namespace widgets

// The small pieces the index screen's view is put together from.
namespace index_view_parts {

widgets::TextStyle textStyle(QRgb color, double designSize);
widgets::TextView* text(l10n::LangKey key, const widgets::TextStyle& style, Qt::Alignment alignment);
widget_collections::IconTap* iconTap(l10n::LangImgKey key, double designSize, std::function<void()> onTap);
void styleTextInput(QPlainTextEdit* field, double designSize);
// White when the field takes input, half-transparent white when not.
void styleSizeField(QLineEdit* field, bool enabled);

// A plain colour behind the page; tells its owner when it changes size.
class PageBackground : public QWidget {
 public:
  explicit PageBackground(QRgb color, QWidget* parent = nullptr);
  std::function<void()> onResize;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QRgb color_;
};

// A line across the row below a gap, or a thin upright line.
class Divider : public QWidget {
 public:
  Divider(double gap, double thickness, QRgb color, bool vertical = false, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  double gap_;
  double thickness_;
  QRgb color_;
  bool vertical_;
};

// A block of the list: a gap above, then its rows.
class PanelBlock : public QWidget {
 public:
  explicit PanelBlock(double gap, QWidget* parent = nullptr);
  void add(QWidget* row);

 private:
  QVBoxLayout* rows_;
};

// Gives a fixed-size child the full width of the row.
class FillWidth : public QWidget {
 public:
  explicit FillWidth(QWidget* child, QWidget* parent = nullptr);
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QWidget* child_;
};

// A rounded box in a colour, holding its layout.
class FieldBox : public QWidget {
 public:
  FieldBox(QRgb color, double designRadius, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QRgb color_;
  double radius_;
};

// One prompt tab: its text, on the highlight while selected.
class PromptTab : public QWidget {
 public:
  explicit PromptTab(QString text, QWidget* parent = nullptr);
  bool isSelected() const { return selected_; }
  void setSelected(bool selected);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString text_;
  bool selected_ = false;
};

// The prompt-word editor button: its logo and text on the button picture.
class PromptEditorFace : public QWidget {
 public:
  explicit PromptEditorFace(QWidget* parent = nullptr);
  QSize sizeHint() const override;
  QString text() const { return text_; }

 private:
  // Where the logo and the text go: together as wide as they need, centred, the text cut to fit.
  QRectF textRect() const;

  QString text_;
  widgets::AssetImage* logo_;
  widgets::TextView* label_;
};

// The follow-selection check: the ticked or empty box and its text.
class FollowCheckFace : public QWidget {
 public:
  explicit FollowCheckFace(QWidget* parent = nullptr);
  bool isChecked() const { return checked_; }
  void setChecked(bool checked);

 private:
  bool checked_ = false;
  widgets::AssetImage* ticked_;
  widgets::AssetImage* empty_;
};

// Shows a tip below `target` while the mouse is over it, after the delay it asks for.
class HoverTip : public QObject {
 public:
  HoverTip(QWidget* target, std::function<QString()> text, std::function<int()> delayMs);
  ~HoverTip() override;
  widgets::TipBubble* bubble() const { return bubble_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void show();
  void hide();

  QWidget* target_;
  std::function<QString()> text_;
  std::function<int()> delayMs_;
  QTimer* timer_;
  QPointer<widgets::TipBubble> bubble_;
};

// Runs `onResize` whenever `watched` changes size.
class ResizeWatcher : public QObject {
 public:
  ResizeWatcher(QWidget* watched, std::function<void()> onResize);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::function<void()> onResize_;
};

}  // namespace index_view_parts
