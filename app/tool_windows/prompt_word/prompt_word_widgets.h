#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include <QColor>
#include <QLabel>
#include <QLayout>
#include <QList>
#include <QScrollArea>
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
  // Puts `widget` in the place of the item at `index`, whose widget is deleted later.
  void replaceAt(int index, QWidget* widget);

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

// The chosen words by id, each with the level of its last copy in the prompt.
using ChosenLevels = std::map<std::optional<std::int64_t>, std::int64_t>;

// A long wrap of word items that only builds what can be seen: the items that fill the view and
// about two views below it, a bounded batch at a time, and more as the scroll nears the last one
// built. A page of many thousand words therefore costs what a screenful costs. A redraw that keeps
// the words rebuilds only the items whose chosen mark or level changed.
class WordFlow : public QScrollArea {
  Q_OBJECT
 public:
  // The item of one word: `level` is its chosen copy's level, none when the word is not chosen.
  using ItemMaker = std::function<QWidget*(const PromptWordListItem& word, std::optional<std::int64_t> level)>;
  // Word `index` of the words on show; none past their end.
  using WordAt = std::function<std::optional<PromptWordListItem>(int index)>;

  static constexpr int kBatch = 16;

  explicit WordFlow(QWidget* parent = nullptr);

  // Shows `count` words read through `wordAt`. `list` names what they are (a sub category or a search
  // text, and the width they are laid out for): another list starts again at the top, the same one
  // keeps the built items as long as its words still start with them.
  void show(const QString& list, int count, WordAt wordAt, ChosenLevels chosen, ItemMaker maker);
  // Takes every item away; the next show() starts at the top.
  void reset();
  // Items under the words (the loading and failure items).
  QVBoxLayout* footer() const { return footer_; }
  int builtCount() const { return static_cast<int>(built_.size()); }
  int wordCount() const { return count_; }

 signals:
  // The scroll came to rest at the far end with every word built.
  void endReached();

 private:
  struct Built {
    std::optional<std::int64_t> id;
    std::optional<std::int64_t> level;
  };
  static std::optional<std::int64_t> levelIn(const ChosenLevels& chosen, const std::optional<std::int64_t>& id);
  // Builds one batch when the built items reach less than two views below the visible part.
  void fill();
  void scheduleFill();
  void onScrolled(int value);

  QWidget* content_;
  FlowLayout* flow_;
  QVBoxLayout* footer_;
  QString list_;
  int count_ = 0;
  WordAt wordAt_;
  ChosenLevels chosen_;
  ItemMaker maker_;
  std::vector<Built> built_;
  bool fillPending_ = false;
  QTimer settle_;
};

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
