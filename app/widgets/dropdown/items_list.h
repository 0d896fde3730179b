#pragma once

#include <functional>

#include <QScrollArea>
#include <QStringList>
#include <QWidget>

#include "app/widgets/dropdown/dropdown_text_style.h"

namespace widgets {

// One entry of the list: its text on one line, highlighted while chosen, hovered or pressed.
class DropdownItemRow : public QWidget {
  Q_OBJECT
 public:
  DropdownItemRow(QString text, DropdownTextStyle style, bool isChosen, std::function<void()> onTap,
                  QWidget* parent = nullptr);

  const QString& text() const { return text_; }
  bool isChosen() const { return isChosen_; }
  bool isHighlighted() const;

  // The height every row takes for `style` in a widget with `font` as its family.
  static int rowHeight(const DropdownTextStyle& style, const QFont& font);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QString text_;
  DropdownTextStyle style_;
  bool isChosen_;
  std::function<void()> onTap_;
  bool isHovered_ = false;
  bool isPressed_ = false;
};

// The row the list uses for each entry.
DropdownItemRow* defaultListItemBuilder(const QString& text, const DropdownTextStyle& style, bool isChosen,
                                        std::function<void()> onTap);

// The scrollable entries of an open panel.
class ItemsList : public QScrollArea {
  Q_OBJECT
 public:
  using PickCallback = std::function<void(const QString&)>;

  // `isChosenLeftOut` says the chosen value was already taken out of `entries`; otherwise the
  // row equal to `chosen` is highlighted.
  ItemsList(QStringList entries, bool isChosenLeftOut, QString chosen, DropdownTextStyle style, PickCallback onPick,
            QWidget* parent = nullptr);

  QList<DropdownItemRow*> rows() const;
  // The height of all rows together, whatever height the list is given.
  int contentHeight() const;

 private:
  QStringList entries_;
};

}  // namespace widgets
