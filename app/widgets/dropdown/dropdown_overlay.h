#pragma once

#include <functional>

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include "app/widgets/dropdown/dropdown_look.h"
#include "app/widgets/dropdown/dropdown_text_controller.h"

namespace widgets {

class AnimatedSection;
class ItemsList;

// The header row of an open panel: the value it opened with (or the hint) and an arrow pointing
// away from the field.
class DropdownPanelHeader : public QWidget {
  Q_OBJECT
 public:
  DropdownPanelHeader(QString text, DropdownTextStyle style, bool isArrowUp, QWidget* parent = nullptr);

  const QString& text() const { return text_; }
  const DropdownTextStyle& style() const { return style_; }
  bool isArrowUp() const { return isArrowUp_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString text_;
  DropdownTextStyle style_;
  bool isArrowUp_;
};

// The floating panel of a dropdown, as one layer over the whole window (or its dialog overlay): a tap anywhere on the
// layer outside the entries closes it, a tap on an entry picks it. The panel box follows the
// field it was opened from.
class DropdownOverlay : public QWidget {
  Q_OBJECT
 public:
  // `link` is the field the panel is tied to; `hideOverlay` removes this layer once it has closed.
  DropdownOverlay(QStringList items, DropdownTextController* controller, QSize fieldSize, QWidget* link,
                  std::function<void()> hideOverlay, DropdownLook look, QWidget* host);

  const QString& headerText() const { return headerText_; }
  // The entries listed (the items, perhaps without the chosen value).
  const QStringList& items() const { return items_; }
  bool isOpen() const { return isOpen_; }
  bool isShowingBelow() const { return isShowingBelow_; }

  // The panel box when fully open, in this layer's (the window's) coordinates.
  QRect panelBoxRect() const;
  QWidget* panelBox() const { return panelBox_; }
  DropdownPanelHeader* header() const { return header_; }
  // Null when no entries are listed.
  ItemsList* listBox() const { return listBox_; }
  AnimatedSection* section() const { return section_; }

  // Picks `entry` as if its row was tapped.
  void pick(const QString& entry);
  // Rolls the panel up; the layer goes once that has run back.
  void closePanel();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void measurePlacement();
  void layoutPanel();
  QRect fieldRect() const;

  QPointer<DropdownTextController> controller_;
  QPointer<QWidget> link_;
  QSize fieldSize_;
  std::function<void()> hideOverlay_;
  DropdownLook look_;
  QString headerText_;
  QStringList items_;
  bool isOpen_ = true;
  bool isShowingBelow_ = true;
  bool isPressedOutside_ = false;
  int boxHeight_ = 0;

  AnimatedSection* section_ = nullptr;
  QWidget* panelArea_ = nullptr;
  QWidget* panelBox_ = nullptr;
  DropdownPanelHeader* header_ = nullptr;
  ItemsList* listBox_ = nullptr;
};

}  // namespace widgets
