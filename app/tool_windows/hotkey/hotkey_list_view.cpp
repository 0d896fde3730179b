/*
 * Builds the hotkey settings list: HotkeySuperList loads rows from the bloc's state and builds a
 * HotkeyRowView per entry, with a tick box, the action's name and a key cell. A tick flips the
 * entry in the list's items and in the bloc's copy; a tap on a key cell stores that row as
 * selected in the bloc's state. Both then refresh the list, and the selected row is built with an
 * editable field in a gradient frame instead of plain text. viewInit also registers a test key
 * whose presses are only printed.
 */
#include "app/tool_windows/hotkey/hotkey_list_view.h"

#include <cstdio>

#include <QHBoxLayout>
#include <QKeySequence>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "app/tool_windows/hotkey/hotkey_setting_bloc.h"
#include "app/tool_windows/hotkey/hotkey_theme.h"
#include "app/widgets/common/units.h"
#include "app/widgets/fonts/font_style.h"
#include "foundation/log_wrapper/log_x.h"
#include "foundation/widget_collections/scale_tap.h"

namespace hotkey {
namespace {

namespace c = theme::hotkey::colors;
namespace m = theme::hotkey::metrics;
using widgets::sdPx;
using widgets::themeColor;

// The text shown, and the field's placeholder, for a row with no keys.
const QString kNoKeys = QStringLiteral("请设置快捷键");

// Regular-weight row text in a theme color at the theme's text size; the plain text color unless a
// caller passes another.
widgets::TextStyle rowText(QRgb color = c::text) {
  return widgets::Font_Regular_400(themeColor(color), sd(m::textSize));
}

// The enabled box of a row.
class CheckMark : public QWidget {
 public:
  CheckMark(bool checked, std::function<void()> onToggle) : checked_(checked), onToggle_(std::move(onToggle)) {
    // A margin added round the drawn box gives a larger target than what is painted.
    setFixedSize(sdPx(m::checkSize) + sdPx(8), sdPx(m::checkSize) + sdPx(8));
    setCursor(Qt::PointingHandCursor);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double size = sd(m::checkSize);
    const QRectF box(QPointF(width() - size, height() - size) / 2, QSizeF(size, size));
    if (checked_) {
      QPainterPath shape;
      shape.addRoundedRect(box, sd(m::checkRadius), sd(m::checkRadius));
      painter.fillPath(shape, themeColor(c::checkFill));
      QPen pen(themeColor(c::text), sd(2));
      pen.setCapStyle(Qt::RoundCap);
      pen.setJoinStyle(Qt::RoundJoin);
      painter.setPen(pen);
      // The tick's three points are fractions of the box size: for a box of 16 they lie 3.52, 6.72
      // and 12.48 in from the left and 8.32, 11.52 and 4.8 down from the top.
      const QPolygonF tick{{box.left() + size * 0.22, box.top() + size * 0.52},
                           {box.left() + size * 0.42, box.top() + size * 0.72},
                           {box.left() + size * 0.78, box.top() + size * 0.30}};
      painter.drawPolyline(tick);
    } else {
      painter.setPen(QPen(themeColor(c::checkEdge), sd(1.5)));
      // The outline is pulled in slightly so its stroke is not cut at the box's edge.
      painter.drawRoundedRect(box.adjusted(0.75, 0.75, -0.75, -0.75), sd(m::checkRadius), sd(m::checkRadius));
    }
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    // Only a left release inside the widget toggles, so dragging off before letting go cancels the
    // tick.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onToggle_) onToggle_();
  }

 private:
  bool checked_;
  std::function<void()> onToggle_;
};

// The selected key cell: a gradient frame round the field.
class SelectedFrame : public QWidget {
 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    const double radius = sd(m::cellRadius);
    QPainterPath outer;
    outer.addRoundedRect(box, radius, radius);
    QLinearGradient frame(box.topLeft(), box.topRight());
    frame.setColorAt(0, themeColor(c::selectedStart));
    frame.setColorAt(1, themeColor(c::selectedEnd));
    painter.fillPath(outer, frame);
    const double inset = sd(m::cellFrame);
    QPainterPath inner;
    // Only the inset ring shows the gradient: the inner shape covers the rest with the field's
    // fill, its corner radius cut by half the inset to follow the outer curve.
    inner.addRoundedRect(box.adjusted(inset, inset, -inset, -inset), radius - inset / 2, radius - inset / 2);
    painter.fillPath(inner, themeColor(c::fieldFill));
  }
};

// A row's bottom divider.
class RowBackground : public QWidget {
 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    // A one-pixel line along the bottom edge; the rest of the row stays unpainted.
    painter.fillRect(QRectF(0, height() - 1, width(), 1), themeColor(c::rowDivider));
  }
};

void printLine(const QString& line) {
  // Flushing puts each line out at once even when stdout is buffered.
  std::fputs(qPrintable(line + u'\n'), stdout);
  std::fflush(stdout);
}

}  // namespace

// For example, the keys Ctrl and S read "Ctrl+S"; no keys give the placeholder text.
QString keyText(const QStringList& keys) { return keys.isEmpty() ? kNoKeys : keys.join(u'+'); }

HotkeySuperList::HotkeySuperList(HotkeySettingBloc* bloc, QWidget* parent)
    : HeaderAndFooterStaggeredListView(nullptr, parent), bloc_(bloc) {
  setObjectName(QStringLiteral("hotkeyList"));
  setStyleSheet(QString::fromLatin1(theme::hotkey::listScrollBarStyle));
}

void HotkeySuperList::viewInit() {
  // Stores the list's controller in the bloc's state.
  if (bloc_) bloc_->state()->listController = controller;
  // A probe of the in-window key service: it only reports the key. It ends with the list, that is
  // with the window.
  constexpr HotkeyService::HotKey kTestKey{Qt::Key_Q, Qt::AltModifier};
  // Alt+Q in portable form, so the probe prints lines such as "onKeyDown+Alt+Q".
  const QString description =
      QKeySequence(QKeyCombination(kTestKey.modifiers, Qt::Key(kTestKey.key))).toString(QKeySequence::PortableText);
  testKeyId_ = HotkeyService::current().register_(
      this, kTestKey, [description] { printLine(QStringLiteral("onKeyDown+") + description); },
      [description] { printLine(QStringLiteral("onKeyUp+") + description); });
}

QCoro::Task<std::shared_ptr<HotkeyListEntity>> HotkeySuperList::getItemData(int) {
  // A copy of the pointer: QCoro's return_value moves from what it is given.
  std::shared_ptr<HotkeyListEntity> data = bloc_ ? bloc_->state()->hotkeyData : std::make_shared<HotkeyListEntity>();
  co_return data;
}

std::vector<HotkeyItemEntity> HotkeySuperList::dataSource(const std::shared_ptr<HotkeyListEntity>& data) {
  // A null answer gives no rows; otherwise the entity's QList is copied into the vector the list
  // expects.
  if (!data) return {};
  return std::vector<HotkeyItemEntity>(data->list.begin(), data->list.end());
}

QWidget* HotkeySuperList::childItemBuilder(QWidget*, int index) {
  // -1 matches no index, so without a bloc no row is built selected.
  const int selected = bloc_ ? bloc_->state()->selectedRow : -1;
  return new HotkeyRowView(
      controller->itemList.at(static_cast<size_t>(index)), index, index == selected, [this, index] { toggle(index); },
      [this, index] { select(index); });
}

void HotkeySuperList::toggle(int index) {
  auto& item = controller->itemList.at(static_cast<size_t>(index));
  // An entry with no enable value counts as off, so its first tick turns it on.
  item.enable = !item.enable.value_or(false);
  // The window's copy keeps the tick for later loads of the list.
  if (bloc_) {
    QList<HotkeyItemEntity>& copy = bloc_->state()->hotkeyData->list;
    // The bound check keeps a list longer than the bloc's copy from writing past its end.
    if (index < copy.size()) copy[index].enable = item.enable;
  }
  refresh();
}

void HotkeySuperList::select(int index) {
  // The selection lives only in the bloc's state; childItemBuilder reads it back when the rows are
  // built again.
  if (bloc_) bloc_->state()->selectedRow = index;
  refresh();
}

HotkeyRowView::HotkeyRowView(const HotkeyItemEntity& item, int index, bool isSelected, std::function<void()> onToggle,
                             std::function<void()> onSelect, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("hotkeyRow%1").arg(index));
  setFixedHeight(sdPx(m::rowHeight));
  auto* background = new RowBackground;
  auto* outer = new QHBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(background);
  auto* row = new QHBoxLayout(background);
  row->setContentsMargins(sdPx(m::sidePadding), 0, sdPx(m::sidePadding), 0);
  row->setSpacing(0);

  checkBox_ = new CheckMark(item.enable.value_or(false), std::move(onToggle));
  checkBox_->setObjectName(QStringLiteral("hotkeyCheck%1").arg(index));
  auto* checkCell = new QWidget;
  auto* checkRow = new QHBoxLayout(checkCell);
  checkRow->setContentsMargins(0, 0, 0, 0);
  checkRow->addWidget(checkBox_, 0, Qt::AlignCenter);
  // The stretches 1, 3 and 5 share the row's width between tick, name and key cell, so about 900
  // spare pixels split near 100, 300 and 500.
  row->addWidget(checkCell, 1);

  auto* name = new widgets::TextView(item.name.value_or(QString()), rowText(), Qt::AlignLeft | Qt::AlignVCenter);
  name->setObjectName(QStringLiteral("hotkeyName%1").arg(index));
  name->setMinimumWidth(0);
  // An ignored width and zero minimum keep a long name from widening its row; the text gets only
  // its share.
  name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  row->addWidget(name, 3);

  const QString keys = keyText(*item.hotkeys);
  QWidget* face = nullptr;
  if (isSelected) {
    auto* frame = new SelectedFrame;
    frame->setFixedHeight(sdPx(m::cellHeight));
    auto* frameRow = new QHBoxLayout(frame);
    frameRow->setContentsMargins(sdPx(8), 0, sdPx(8), 0);
    keyField_ = new QLineEdit;
    keyField_->setObjectName(QStringLiteral("hotkeyField%1").arg(index));
    keyField_->setFrame(false);
    keyField_->setAlignment(Qt::AlignCenter);
    keyField_->setMaxLength(m::keyFieldMaxLength);
    keyField_->setPlaceholderText(kNoKeys);
    keyField_->setText(keys);
    keyField_->setFont(rowText().font());
    // The field's palette and style sheet leave it transparent so the gradient frame shows around
    // it.
    QPalette palette = keyField_->palette();
    palette.setColor(QPalette::Base, QColor(Qt::transparent));
    palette.setColor(QPalette::Text, themeColor(c::text));
    palette.setColor(QPalette::PlaceholderText, themeColor(c::hint));
    keyField_->setPalette(palette);
    // The list's style sheet reaches the field too; its own keeps it see-through on the frame.
    keyField_->setStyleSheet(
        QStringLiteral("QLineEdit{background:transparent;border:none;color:%1;}").arg(themeColor(c::text).name()));
    // What is typed here is only traced; the keys are not configurable yet.
    QObject::connect(keyField_, &QLineEdit::textChanged, keyField_,
                     [](const QString& text) { LogX::d(QStringLiteral("------str=") + text); });
    frameRow->addWidget(keyField_);
    face = frame;
  } else {
    // Unselected rows show plain text, dimmed when the entry has no keys.
    auto* text = new widgets::TextView(keys, rowText(item.hotkeys->isEmpty() ? c::dimText : c::text), Qt::AlignCenter);
    text->setFixedHeight(sdPx(m::cellHeight));
    text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    face = text;
  }
  // Either face is handed to the tap together with the row's select callback.
  keyCell_ = new widget_collections::CommonTap(std::move(onSelect), face);
  keyCell_->setObjectName(QStringLiteral("hotkeyCell%1").arg(index));
  auto* cellHolder = new QWidget;
  auto* cellRow = new QHBoxLayout(cellHolder);
  cellRow->setContentsMargins(sdPx(m::cellMarginH), 0, sdPx(m::cellMarginH), 0);
  cellRow->addWidget(keyCell_);
  row->addWidget(cellHolder, 5);
}

}  // namespace hotkey
