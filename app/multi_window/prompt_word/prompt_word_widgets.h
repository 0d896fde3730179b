#pragma once

#include <functional>
#include <vector>

#include <QColor>
#include <QLabel>
#include <QLayout>
#include <QList>
#include <QTimer>
#include <QWidget>

#include "app/entity/prompt_word_list.h"
#include "app/l10n/lang_img_key.h"

namespace prompt_word {

// Lays its items out in lines, left to right, breaking to a new line when the next item does not
// fit; the parts of the editor that show words as a wrap use it.
class FlowLayout : public QLayout {
 public:
  FlowLayout(QWidget* parent, int hSpacing, int vSpacing);
  ~FlowLayout() override;

  void addItem(QLayoutItem* item) override;
  int count() const override { return static_cast<int>(items_.size()); }
  QLayoutItem* itemAt(int index) const override;
  QLayoutItem* takeAt(int index) override;
  Qt::Orientations expandingDirections() const override { return {}; }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  void setGeometry(const QRect& rect) override;
  QSize sizeHint() const override { return minimumSize(); }
  QSize minimumSize() const override;
  // Deletes every item and its widget.
  void clear();

 private:
  int doLayout(const QRect& rect, bool testOnly) const;

  QList<QLayoutItem*> items_;
  int hSpacing_;
  int vSpacing_;
};

// A rounded box in one colour, or in the accent gradient when `gradient` is set.
class FillBox : public QWidget {
  Q_OBJECT
 public:
  FillBox(QColor fill, bool gradient, double radius, QWidget* parent = nullptr);
  bool isGradient() const { return gradient_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor fill_;
  bool gradient_;
  double radius_;
};

// A wrapped text at most `maxWidth` wide whose font shrinks from `maxSize` towards `minSize` until
// the text fits in `maxLines` lines (sizes in logical pixels).
class FitText : public QLabel {
  Q_OBJECT
 public:
  FitText(const QString& text, QColor color, double maxSize, double minSize, int maxLines, int maxWidth,
          QWidget* parent = nullptr);
};

// The circular progress indicator of loading entries.
class Spinner : public QWidget {
  Q_OBJECT
 public:
  explicit Spinner(int size, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QTimer timer_;
  int angle_ = 0;
};

// A small picture that answers every plain tap (no debounce: the weight controls take quick taps).
QWidget* iconButton(l10n::LangImgKey key, double designSize, std::function<void()> onTap);

// A word of the library or of the search results: its name above its key in a grey box, or in the
// accent box with the weight controls when it is chosen. `level` is the chosen copy's level.
struct WordItemLook {
  PromptWordListItem word;
  bool chosen = false;
  std::int64_t level = 0;
  std::int64_t maxLevel = 0;
  double maxNameSize = 0;  // logical pixels
  double maxKeySize = 0;
  int maxTextWidth = 0;
  std::function<void()> onTap;
  std::function<void()> onUp;
  std::function<void()> onDown;
};
QWidget* wordItem(const WordItemLook& wordLook);

// A pill button in the accent gradient (filled) or with a white outline.
class PillTap : public QWidget {
  Q_OBJECT
  Q_PROPERTY(QString text READ text)
 public:
  PillTap(const QString& text, bool filled, QSize size, double fontSize, std::function<void()> onTap,
          QWidget* parent = nullptr);
  QString text() const { return text_; }
  void setText(const QString& text);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QString text_;
  bool filled_;
  double fontSize_;
  std::function<void()> onTap_;
};

}  // namespace prompt_word
