#pragma once

#include <functional>
#include <optional>

#include <QColor>
#include <QPointer>
#include <QWidget>

#include "app/widgets/dropdown/dropdown_look.h"
#include "app/widgets/dropdown/dropdown_text_controller.h"

namespace widgets {

// The read-only field of a dropdown: shows the chosen value or the hint, opens the panel on a tap
// and reports each new chosen value.
class DropDownField : public QWidget {
  Q_OBJECT
 public:
  using ChangeCallback = std::function<void(const QString&)>;

  DropDownField(DropdownTextController* controller, std::function<void()> onOpen, ChangeCallback onChanged,
                DropdownLook look, double cornerRadius, QColor fillColor, QWidget* parent = nullptr);

  // Without a callback the field stops reporting; values seen meanwhile still count as seen.
  void setOnChanged(ChangeCallback onChanged);
  bool reportsChanges() const { return reportsChanges_; }

  // What the field shows: the chosen value, or the hint while nothing is chosen.
  QString displayText() const;
  bool isShowingHint() const;

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void listenItemChanges();
  QString chosenText() const;

  QPointer<DropdownTextController> controller_;
  std::function<void()> onOpen_;
  ChangeCallback onChanged_;
  DropdownLook look_;
  double cornerRadius_;
  QColor fillColor_;
  std::optional<QString> lastText_;
  bool reportsChanges_ = true;
  bool isPressed_ = false;
};

}  // namespace widgets
