/*
 * Supplies the prompt-word editor's widgets: a wrapping flow layout, accent-gradient boxes and
 * pills, a label that shrinks its font to fit, a spinner, tappable icons and word items, and
 * WordFlow, a scroll area that builds word items lazily. Every tappable widget here runs its
 * action only on a left-button release inside itself and accepts the press, so the tap stays with
 * that widget. WordFlow keeps `built_` in step with the FlowLayout's items: show() keeps or drops
 * them, and fill() appends batches through a zero-delay timer until the content reaches three
 * views past the scroll position. When every word is built and the scroll rests at the far end,
 * endReached is emitted after a short settle delay.
 */
#include "app/tool_windows/prompt_word/prompt_word_widgets.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QVBoxLayout>

#include "app/l10n/i18n.h"
#include "app/tool_windows/prompt_word/prompt_word_look.h"
#include "app/widgets/common/units.h"
#include "app/widgets/fonts/font_style.h"
#include "app/widgets/image_loader/asset_image.h"

namespace prompt_word {
namespace {

using l10n::I18N;
using l10n::LangImgKey;
using widgets::sdPx;
using widgets::themeColor;

// The gradient runs left to right across `rect`, so FillBox and PillTap share the same accent
// whatever their size.
QLinearGradient accentAcross(const QRectF& rect) {
  QLinearGradient gradient(rect.topLeft(), rect.topRight());
  gradient.setColorAt(0, themeColor(look::accentStart));
  gradient.setColorAt(1, themeColor(look::accentEnd));
  return gradient;
}

// A picture whose release inside it runs the action.
class PlainIconTap : public widgets::AssetImage {
 public:
  PlainIconTap(const QString& path, double size, std::function<void()> onTap)
      : AssetImage(path, QSizeF(size, size)), onTap_(std::move(onTap)) {
    // With no action the arrow cursor shows. wordItem relies on this for a weight control that has
    // reached its limit.
    setCursor(onTap_ ? Qt::PointingHandCursor : Qt::ArrowCursor);
  }

 protected:
  // Accepting the release, even when nothing runs, keeps it from passing to the WordBox beneath. A
  // tap on a weight control therefore never also taps the word. Releasing after dragging off the
  // picture runs nothing.
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap_) onTap_();
    event->accept();
  }
  // Accepting the press makes this picture, not the parent box, the one that receives the release.
  void mousePressEvent(QMouseEvent* event) override { event->accept(); }

 private:
  std::function<void()> onTap_;
};

// The body of a word item: a release inside it, off its weight controls, runs the tap.
class WordBox : public FillBox {
 public:
  WordBox(bool chosen, std::function<void()> onTap)
      : FillBox(themeColor(look::wordFill), chosen, sd(look::radius)), onTap_(std::move(onTap)) {
    setCursor(Qt::PointingHandCursor);
  }

 protected:
  // As in PlainIconTap, the accepted press routes the release here; FitText children pass mouse
  // events through to this box.
  void mousePressEvent(QMouseEvent* event) override { event->accept(); }
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap_) onTap_();
    event->accept();
  }

 private:
  std::function<void()> onTap_;
};

}  // namespace

FlowLayout::FlowLayout(QWidget* parent, int hSpacing, int vSpacing)
    : QLayout(parent), hSpacing_(hSpacing), vSpacing_(vSpacing) {
  setContentsMargins(0, 0, 0, 0);
}

// Deletes the layout items only. Their widgets are children of the parent widget and stay alive.
FlowLayout::~FlowLayout() {
  while (QLayoutItem* item = takeAt(0)) delete item;
}

void FlowLayout::addItem(QLayoutItem* item) { items_.append(item); }

QLayoutItem* FlowLayout::itemAt(int index) const {
  return index >= 0 && index < items_.size() ? items_[index] : nullptr;
}

// An out-of-range index returns null, and the while loops in the destructor and in clear() stop on
// that null.
QLayoutItem* FlowLayout::takeAt(int index) {
  return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}

// Runs the layout on a zero-height rect in test mode, so only the height is measured and nothing
// is moved.
int FlowLayout::heightForWidth(int width) const { return doLayout(QRect(0, 0, width, 0), true); }

void FlowLayout::setGeometry(const QRect& rect) {
  QLayout::setGeometry(rect);
  doLayout(rect, false);
}

// The widest minimum of any one item, because any item can sit alone on its own line; sizeHint
// uses the same value.
QSize FlowLayout::minimumSize() const {
  QSize size;
  for (const QLayoutItem* item : items_) size = size.expandedTo(item->minimumSize());
  const QMargins m = contentsMargins();
  return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

void FlowLayout::clear() {
  while (QLayoutItem* item = takeAt(0)) {
    // deleteLater keeps the widget valid until control returns to the event loop.
    if (QWidget* widget = item->widget()) widget->deleteLater();
    delete item;
  }
}

// Keeps the item's position, so WordFlow's `built_[i]` still matches item i. The old widget is
// hidden at once so it stops drawing before its deferred deletion, and invalidate() asks for a
// relayout.
void FlowLayout::replaceAt(int index, QWidget* widget) {
  if (index < 0 || index >= items_.size()) return;
  QLayoutItem* old = items_[index];
  if (QWidget* gone = old->widget()) {
    gone->hide();
    gone->deleteLater();
  }
  delete old;
  addChildWidget(widget);
  items_[index] = new QWidgetItem(widget);
  invalidate();
}

// Wraps when the item's right edge would pass the area. Example: area 0..99, hSpacing 10, items 60
// wide. The first item sits at x 0 and the next x is 70. The second gives 130 - 10 = 120 > 100, so
// it wraps to x 0 on the next line. The `lineHeight > 0` test keeps an item wider than the area on
// the current line instead of opening an empty one.
int FlowLayout::doLayout(const QRect& rect, bool testOnly) const {
  const QRect area = rect.marginsRemoved(contentsMargins());
  int x = area.x();
  int y = area.y();
  int lineHeight = 0;
  for (QLayoutItem* item : items_) {
    const QSize hint = item->sizeHint();
    int next = x + hint.width() + hSpacing_;
    if (next - hSpacing_ > area.right() + 1 && lineHeight > 0) {
      x = area.x();
      y += lineHeight + vSpacing_;
      next = x + hint.width() + hSpacing_;
      lineHeight = 0;
    }
    if (!testOnly) item->setGeometry(QRect(QPoint(x, y), hint));
    x = next;
    lineHeight = std::max(lineHeight, hint.height());
  }
  // The height from the rect's top to the last line's bottom, plus the bottom margin; with no
  // items this is just the two margins.
  return y + lineHeight - rect.y() + contentsMargins().bottom();
}

FillBox::FillBox(QColor fill, bool gradient, double radius, QWidget* parent)
    : QWidget(parent), fill_(std::move(fill)), gradient_(gradient), radius_(radius) {}

void FillBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  const QRectF box = rect();
  // The gradient flag replaces the single fill colour entirely.
  if (gradient_) {
    painter.setBrush(accentAcross(box));
  } else {
    painter.setBrush(fill_);
  }
  painter.drawRoundedRect(box, radius_, radius_);
}

FitText::FitText(const QString& text, QColor color, double maxSize, double minSize, int maxLines, int maxWidth,
                 QWidget* parent)
    : QLabel(text, parent) {
  // TextWrapAnywhere in the measurement below lets a long unbroken key split mid-word. Mouse
  // transparency lets clicks reach the WordBox underneath.
  setWordWrap(true);
  setTextFormat(Qt::PlainText);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  QPalette palette = this->palette();
  palette.setColor(QPalette::WindowText, color);
  setPalette(palette);
  QFont font = widgets::Font_Regular_400(color, maxSize).font();
  int width = maxWidth;
  // Steps down 1 px at a time. Example: maxSize 14, minSize 10 tries 14, 13, 12, 11 and 10, and
  // stops at the first size that fits maxLines lines at maxWidth. If none fits, the last size
  // tried stays. If maxSize is below minSize the loop never runs and the font keeps maxSize.
  for (double size = maxSize; size >= minSize; size -= 1) {
    font.setPixelSize(std::max(1, static_cast<int>(size)));
    const QFontMetrics metrics(font);
    const QRect bound =
        metrics.boundingRect(QRect(0, 0, maxWidth, 1 << 20), Qt::TextWordWrap | Qt::TextWrapAnywhere, text);
    width = bound.width();
    if (bound.height() <= metrics.lineSpacing() * maxLines) break;
  }
  setFont(font);
  setMaximumWidth(maxWidth);
  // Uses the wrapped width at the chosen size, plus 2 px of slack and capped at maxWidth, so a
  // short word gets a narrow label.
  setMinimumWidth(std::min(maxWidth, width + 2));
}

Spinner::Spinner(int size, QWidget* parent) : QWidget(parent) {
  setFixedSize(size, size);
  setObjectName(QStringLiteral("promptSpinner"));
  connect(&timer_, &QTimer::timeout, this, [this] {
    // Every 80 ms the arc advances 30 degrees, which makes a full turn in 12 steps, about a
    // second.
    angle_ = (angle_ + 30) % 360;
    update();
  });
  timer_.start(80);
}

void Spinner::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const double pen = std::max(2.0, width() / 10.0);
  painter.setPen(QPen(themeColor(look::spinner), pen, Qt::SolidLine, Qt::RoundCap));
  // The pen is at least 2 px, or a tenth of the width, and the arc box is inset by it so the
  // stroke stays inside the widget.
  const QRectF box = QRectF(rect()).adjusted(pen, pen, -pen, -pen);
  // Qt arc angles are in sixteenths of a degree, with positive meaning counter-clockwise. The
  // negated angle turns the 270-degree arc clockwise.
  painter.drawArc(box, -angle_ * 16, 270 * 16);
}

QWidget* iconButton(LangImgKey key, double designSize, std::function<void()> onTap) {
  auto* image = new PlainIconTap(I18N::img(key), sd(designSize), std::move(onTap));
  // The picture is laid out at the scaled design size and the widget is fixed to the same size in
  // whole pixels.
  image->setFixedSize(sdPx(designSize), sdPx(designSize));
  return image;
}

QWidget* wordItem(const WordItemLook& wordLook) {
  auto* box = new WordBox(wordLook.chosen, wordLook.onTap);
  box->setObjectName(QStringLiteral("promptWordItem"));
  box->setProperty("text", wordLook.word.key.value_or(QString()));
  auto* row = new QHBoxLayout(box);
  const int pad = sdPx(look::itemPadding);
  row->setContentsMargins(pad, pad, pad, pad);
  row->setSpacing(pad);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(0);
  const QColor white = themeColor(look::text);
  texts->addWidget(new FitText(wordLook.word.name.value_or(QString()), white, wordLook.maxNameSize,
                               sd(look::minFontSize), look::maxTextLines, wordLook.maxTextWidth));
  texts->addWidget(new FitText(wordLook.word.key.value_or(QString()), white, wordLook.maxKeySize, sd(look::minFontSize),
                               look::maxTextLines, wordLook.maxTextWidth));
  row->addLayout(texts);
  auto* cell = new QWidget;
  // The weight cell always keeps its width, even when empty, so the text gets the same room
  // whether or not the word is chosen.
  cell->setFixedWidth(sdPx(look::weightCell));
  if (wordLook.chosen) {
    auto* controls = new QVBoxLayout(cell);
    controls->setContentsMargins(0, 0, 0, 0);
    controls->setSpacing(sdPx(2));
    // Example: level 0 with maxLevel 3 gives an active up control and an inactive down control. An
    // inactive control gets the `_0` picture and no action.
    const bool canRaise = wordLook.level < wordLook.maxLevel;
    const bool canLower = wordLook.level > 0;
    QWidget* up = iconButton(canRaise ? LangImgKey::ic_prompt_word_add_1 : LangImgKey::ic_prompt_word_add_0,
                             look::weightCell, canRaise ? wordLook.onUp : std::function<void()>{});
    up->setObjectName(QStringLiteral("promptWordUp"));
    up->setProperty("enabledLook", canRaise);
    QWidget* down = iconButton(canLower ? LangImgKey::ic_prompt_word_del_1 : LangImgKey::ic_prompt_word_del_0,
                               look::weightCell, canLower ? wordLook.onDown : std::function<void()>{});
    down->setObjectName(QStringLiteral("promptWordDown"));
    down->setProperty("enabledLook", canLower);
    controls->addStretch();
    controls->addWidget(up);
    controls->addWidget(down);
    controls->addStretch();
  }
  row->addWidget(cell);
  return box;
}

namespace {
// A scroll at rest: the flow waits this long after the last scroll step before it asks for more.
constexpr int kFlowSettleMs = 50;
}  // namespace

WordFlow::WordFlow(QWidget* parent) : QScrollArea(parent), content_(new QWidget) {
  setFrameShape(QFrame::NoFrame);
  // A resizable widget with no horizontal scroll keeps the content as wide as the viewport, and
  // that width is what the flow wraps to.
  setWidgetResizable(true);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
  auto* column = new QVBoxLayout(content_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(sdPx(look::itemGap));
  auto* words = new QWidget;
  flow_ = new FlowLayout(words, sdPx(look::itemGap), sdPx(look::itemGap));
  column->addWidget(words);
  auto* footer = new QWidget;
  footer_ = new QVBoxLayout(footer);
  footer_->setContentsMargins(0, 0, 0, 0);
  column->addWidget(footer);
  column->addStretch();
  setWidget(content_);
  settle_.setSingleShot(true);
  settle_.setInterval(kFlowSettleMs);
  connect(&settle_, &QTimer::timeout, this, [this] {
    const QScrollBar* bar = verticalScrollBar();
    // The settle timer restarts on each scroll step that reaches the end, so this check runs only
    // after the scroll has rested there for kFlowSettleMs.
    if (builtCount() >= count_ && bar->value() > 0 && bar->value() >= bar->maximum()) emit endReached();
  });
  connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &WordFlow::onScrolled);
}

std::optional<std::int64_t> WordFlow::levelIn(const ChosenLevels& chosen, const std::optional<std::int64_t>& id) {
  const auto found = chosen.find(id);
  return found == chosen.end() ? std::nullopt : std::optional<std::int64_t>(found->second);
}

void WordFlow::reset() {
  flow_->clear();
  built_.clear();
  list_.clear();
  count_ = 0;
  verticalScrollBar()->setValue(0);
}

void WordFlow::show(const QString& list, int count, WordAt wordAt, ChosenLevels chosen, ItemMaker maker) {
  wordAt_ = std::move(wordAt);
  maker_ = std::move(maker);
  chosen_ = std::move(chosen);
  // The same list must keep its name, must not shrink below what is built, and must still start
  // with the built ids. Example: 32 built and a new count of 48 with matching ids keeps all 32; a
  // count of 20 starts again at the top.
  bool same = list == list_ && count >= builtCount();
  for (int i = 0; same && i < builtCount(); ++i) {
    const std::optional<PromptWordListItem> word = wordAt_(i);
    same = word && word->id == built_[static_cast<std::size_t>(i)].id;
  }
  if (!same) {
    flow_->clear();
    built_.clear();
    verticalScrollBar()->setValue(0);
  }
  list_ = list;
  count_ = count;
  // Only the items whose mark changed are made again.
  for (int i = 0; i < builtCount(); ++i) {
    Built& item = built_[static_cast<std::size_t>(i)];
    const std::optional<std::int64_t> level = levelIn(chosen_, item.id);
    // An unchanged level skips the rebuild. The id comparison above already guarantees that word i
    // is the same word.
    if (level == item.level) continue;
    const std::optional<PromptWordListItem> word = wordAt_(i);
    if (!word) continue;
    item.level = level;
    flow_->replaceAt(i, maker_(*word, level));
  }
  fill();
}

void WordFlow::scheduleFill() {
  // Coalesces requests, so at most one deferred fill waits at any time.
  if (fillPending_) return;
  fillPending_ = true;
  QTimer::singleShot(0, this, [this] {
    fillPending_ = false;
    fill();
  });
}

void WordFlow::fill() {
  if (builtCount() >= count_ || !maker_) return;
  const int width = std::max(1, viewport()->width());
  // Example: scroll value 0 and a 400 px viewport want 1200 px of built content. An empty flow
  // always gets its first batch.
  const int wanted = verticalScrollBar()->value() + 3 * std::max(viewport()->height(), sdPx(100));
  if (!built_.empty() && flow_->heightForWidth(width) >= wanted) return;
  const int end = std::min(count_, builtCount() + kBatch);
  for (int i = builtCount(); i < end; ++i) {
    const std::optional<PromptWordListItem> word = wordAt_(i);
    // Stops at the first word that wordAt cannot supply, and builds the rest on a later call.
    if (!word) break;
    const std::optional<std::int64_t> level = levelIn(chosen_, word->id);
    flow_->addWidget(maker_(*word, level));
    built_.push_back({word->id, level});
  }
  // The next batch, if the view still is not full, after the events waiting now.
  if (builtCount() < count_) scheduleFill();
}

void WordFlow::onScrolled(int value) {
  // While words remain unbuilt, scrolling only asks for more items. The end-of-list signal waits
  // until every word is built.
  if (builtCount() < count_) {
    scheduleFill();
    return;
  }
  const QScrollBar* bar = verticalScrollBar();
  // Only the far end asks: a list resting at its start has nothing further in view.
  if (value > 0 && value >= bar->maximum()) settle_.start();
}

PillTap::PillTap(const QString& text, bool filled, QSize size, double fontSize, std::function<void()> onTap,
                 QWidget* parent)
    : QWidget(parent), text_(text), filled_(filled), fontSize_(fontSize), onTap_(std::move(onTap)) {
  setFixedSize(size);
  setCursor(Qt::PointingHandCursor);
}

void PillTap::setText(const QString& text) {
  // Repaints only when the text actually changes.
  if (text_ == text) return;
  text_ = text;
  update();
}

void PillTap::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // The 1 px inset keeps the 1 px outline from being clipped. A radius of half the height gives
  // fully round ends.
  const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
  const double radius = box.height() / 2;
  if (filled_) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(accentAcross(box));
  } else {
    painter.setPen(QPen(themeColor(look::text), 1));
    painter.setBrush(Qt::NoBrush);
  }
  painter.drawRoundedRect(box, radius, radius);
  widgets::paintText(painter, box, text_,
                     widgets::Font_Semibold_600({.color = themeColor(look::text), .fontSize = fontSize_}));
}

void PillTap::mouseReleaseEvent(QMouseEvent* event) {
  // Runs only for a left-button release inside the pill, so dragging off before releasing cancels
  // the tap.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap_) onTap_();
  event->accept();
}

}  // namespace prompt_word
