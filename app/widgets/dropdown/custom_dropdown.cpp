#include "app/widgets/dropdown/custom_dropdown.h"

#include <QHBoxLayout>

#include "app/widgets/dropdown/drop_down_field.h"
#include "app/widgets/dropdown/dropdown_overlay.h"
#include "app/widgets/dropdown/overlay_builder.h"

namespace widgets {

namespace {

DropdownLook dropdownResolveLook(const CustomDropdownSettings& settings) {
  namespace m = dropdown_theme::metrics;
  DropdownLook look;
  look.hint = settings.hintText.value_or(QString::fromLatin1(CustomDropdown::kDefaultHint));
  look.hintStyle =
      settings.hintStyle.mergedOver({QColor::fromRgba(dropdown_theme::colors::hint), m::textSize, m::hintWeight});
  look.selectedStyle = settings.selectedStyle.mergedOver({std::nullopt, m::textSize, m::selectedWeight});
  look.listItemStyle = settings.listItemStyle.mergedOver({std::nullopt, m::textSize, std::nullopt});
  return look;
}

}  // namespace

CustomDropdown::CustomDropdown(CustomDropdownSettings settings, QWidget* parent)
    : QWidget(parent), settings_(std::move(settings)), controller_(settings_.controller) {
  look_ = dropdownResolveLook(settings_);
  overlayBuilder_ = std::make_unique<OverlayBuilder>(
      this, [this](QSize fieldSize, std::function<void()> hide) { return buildPanel(fieldSize, std::move(hide)); });
  field_ = new DropDownField(
      controller_, [this] { showOverlay(); }, settings_.onChanged, look_, settings_.borderRadius, settings_.fillColor,
      this);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(field_);
}

// The panel lives on the window, not on this control, so it has to go explicitly.
CustomDropdown::~CustomDropdown() = default;

void CustomDropdown::setOnChanged(std::function<void(const QString&)> onChanged) {
  settings_.onChanged = onChanged;
  field_->setOnChanged(std::move(onChanged));
}

DropdownOverlay* CustomDropdown::overlay() const {
  return qobject_cast<DropdownOverlay*>(overlayBuilder_->overlayEntry());
}

void CustomDropdown::showOverlay() { overlayBuilder_->showOverlay(); }

void CustomDropdown::hideOverlay() { overlayBuilder_->hideOverlay(); }

QWidget* CustomDropdown::buildPanel(QSize fieldSize, std::function<void()> hide) {
  return new DropdownOverlay(settings_.items, controller_, fieldSize, field_, std::move(hide), look_,
                             OverlayBuilder::overlayHostFor(this));
}

}  // namespace widgets
