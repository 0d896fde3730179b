#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QColor>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include "app/widgets/dropdown/dropdown_look.h"
#include "app/widgets/dropdown/dropdown_text_controller.h"
#include "app/widgets/dropdown/dropdown_theme.h"

namespace widgets {

class DropDownField;
class DropdownOverlay;
class OverlayBuilder;

// What the caller builds a CustomDropdown with.
struct CustomDropdownSettings {
  QStringList items;
  // Owned by the caller; its text is the chosen value, empty while nothing is chosen.
  DropdownTextController* controller = nullptr;
  std::optional<QString> hintText;
  // Each property set here wins over the dropdown's own default for it.
  DropdownTextStyle hintStyle;
  DropdownTextStyle selectedStyle;
  DropdownTextStyle listItemStyle;
  double borderRadius = dropdown_theme::metrics::fieldCornerRadius;
  // Called with each newly chosen value; optional.
  std::function<void(const QString&)> onChanged;
  QColor fillColor = QColor::fromRgba(dropdown_theme::colors::fieldFill);
};

// A dropdown for choosing one text out of a list: a read-only field that opens a floating panel
// which unrolls over the window; the pick lands in the caller's controller.
class CustomDropdown : public QWidget {
  Q_OBJECT
 public:
  static constexpr char kDefaultHint[] = "Select value";

  explicit CustomDropdown(CustomDropdownSettings settings, QWidget* parent = nullptr);
  ~CustomDropdown() override;

  // Takes effect at the next opening.
  void setItems(QStringList items) { settings_.items = std::move(items); }
  const QStringList& items() const { return settings_.items; }
  // Null stops the reporting of picks.
  void setOnChanged(std::function<void(const QString&)> onChanged);

  const DropdownLook& look() const { return look_; }
  DropDownField* field() const { return field_; }
  // The open (or closing) panel; null while none is shown.
  DropdownOverlay* overlay() const;

  void showOverlay();
  void hideOverlay();

 private:
  QWidget* buildPanel(QSize fieldSize, std::function<void()> hideOverlay);

  CustomDropdownSettings settings_;
  QPointer<DropdownTextController> controller_;
  DropdownLook look_;
  DropDownField* field_ = nullptr;
  std::unique_ptr<OverlayBuilder> overlayBuilder_;
};

}  // namespace widgets
