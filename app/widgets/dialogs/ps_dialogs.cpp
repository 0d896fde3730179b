/*
 * Builds the three Photoshop dialogs: one that takes an installation path, saves it and starts it;
 * one that picks among saved installations and starts the pick; and one that points to the plugin
 * help. Each stacks title, text, a control and a picture button in a panelColumn and ends with
 * placeCloseIcon. NoPsDialog keeps the edited item in item_, updated by typing and by the file
 * picker, and its save coroutine refuses a second run through isSaving_. PsOpenDialog mirrors each
 * pick into the AI panel manager's start target.
 */
#include "app/widgets/dialogs/ps_dialogs.h"

#include <exception>

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

#include "app/ai_engine/panel/ai_panel_manager.h"
#include "app/l10n/i18n.h"
#include "app/photoshop/cmd_utils.h"
#include "app/photoshop/photoshop_setting_manager.h"
#include "app/plateform_adapter/screen_adapter2.h"
#include "app/utils/file_picker_utils.h"
#include "app/widgets/dialogs/dialog_kit.h"
#include "app/widgets/dialogs/dialog_style.h"
#include "app/widgets/dialogs/help_doc.h"
#include "app/widgets/dropdown/custom_dropdown.h"
#include "app/widgets/ui_services/uix.h"
#include "foundation/base/async.h"
#include "foundation/log_wrapper/log_x.h"
#include "foundation/widget_collections/scale_tap.h"

namespace dialogs {
namespace {

namespace m = theme::dialog::metrics;
namespace ps = theme::dialog::ps;
using l10n::LangKey;

// All three dialogs' main buttons share this fixed size.
QWidget* primaryImageButton(const QString& text, widgets::TextStyle style, std::function<void()> onTap) {
  return imageTextButton(text, std::move(style), QSizeF(m::primaryButtonWidth, m::primaryButtonHeight),
                         std::move(onTap));
}

}  // namespace

NoPsDialog::NoPsDialog(photoshop::PhotoshopItem item, QWidget* parent) : QWidget(parent), item_(std::move(item)) {
  setObjectName(QStringLiteral("NoPsDialog"));
  QVBoxLayout* column = panelColumn(this, ps::radius, ps::noPsWidth);
  // Both side paddings are taken off here, unlike the help dialogs, which use half on each side.
  const double inner = ps::noPsWidth - 2 * m::paddingSide;
  column->addWidget(new DialogText(I18N::text(LangKey::tip_wx), semiboldText(ps::noPsTitleSize), Qt::AlignHCenter,
                                   std::nullopt, inner),
                    0, Qt::AlignHCenter);
  column->addSpacing(px(m::gapAfterTitle));
  column->addWidget(new DialogText(I18N::text(LangKey::ps_install_path_context), semiboldText(ps::noPsTextSize),
                                   Qt::AlignHCenter, ps::noPsTextWidth),
                    0, Qt::AlignHCenter);
  column->addSpacing(px(m::gapAfterText));

  auto* box = new FieldBox(theme::dialog::colors::field, m::fieldRadius);
  box->setFixedSize(px(ps::pathBoxWidth), px(ps::pathBoxHeight));
  auto* boxRow = new QHBoxLayout(box);
  // The left padding starts the text; the right inset keeps room for the file icon.
  boxRow->setContentsMargins(px(ps::pathPaddingLeft), 0, px(ps::fileIconInset), 0);
  boxRow->setSpacing(px(8));
  pathController_ = new QLineEdit;
  pathController_->setObjectName(QStringLiteral("pathField"));
  pathController_->setFrame(false);
  pathController_->setPlaceholderText(I18N::text(LangKey::select_ps_install_path));
  pathController_->setFont(semiboldText(ps::pathTextSize).font());
  QPalette palette = pathController_->palette();
  // A transparent base lets the field box's fill show through the line edit.
  palette.setColor(QPalette::Base, QColor::fromRgba(theme::colors::transparent));
  palette.setColor(QPalette::Text, QColor::fromRgba(theme::dialog::colors::text));
  palette.setColor(QPalette::PlaceholderText, QColor::fromRgba(theme::dialog::colors::hint));
  pathController_->setPalette(palette);
  // Typing is not checked here; the save button checks whatever the field holds.
  connect(pathController_, &QLineEdit::textEdited, this, [this](const QString& text) { item_.path = text; });
  boxRow->addWidget(pathController_, 1);
  fileIcon_ = new widget_collections::IconTap(
      [this] { base::launch(pickFile(), QStringLiteral("pick Photoshop")); },
      keyImage(l10n::LangImgKey::ic_file, QSizeF(ps::fileIconWidth, ps::fileIconHeight)));
  fileIcon_->setObjectName(QStringLiteral("fileIcon"));
  fileIcon_->setCursor(Qt::PointingHandCursor);
  boxRow->addWidget(fileIcon_);
  column->addWidget(box, 0, Qt::AlignHCenter);
  // Four design units more before the button than after the texts.
  column->addSpacing(px(m::gapAfterText + 4));

  saveButton_ = primaryImageButton(I18N::text(LangKey::save_start), semiboldText(m::primaryButtonTextSize),
                                   [this] { base::launch(saveAndStart(), QStringLiteral("save Photoshop")); });
  saveButton_->setObjectName(QStringLiteral("saveButton"));
  column->addWidget(saveButton_, 0, Qt::AlignHCenter);
  column->addSpacing(px(m::gapBeforeLink));
  column->addWidget(linkText(I18N::text(LangKey::how_to_view_install_path), m::linkSize,
                             [] { help_doc::open(help_doc::kInstallPathAnchor); }),
                    0, Qt::AlignHCenter);
  placeCloseIcon(this, ps::noPsWidth, ps::closeIconSize);
}

QCoro::Task<void> NoPsDialog::pickFile() {
  // The dialog can be closed while the picker is open; the pointer is checked before any member is
  // touched.
  QPointer<NoPsDialog> self(this);
  auto picking = FilePickerUtils::open();
  const std::optional<QString> picked = co_await std::move(picking);
  if (!self) co_return;
  // A refused pick leaves the field and the item as they were; the check told the user why.
  if (!FilePickerUtils::checkPSExecutable(picked)) co_return;
  // Both the item and the field are set, since setText does not emit textEdited.
  item_.path = *picked;
  pathController_->setText(*picked);
}

QCoro::Task<void> NoPsDialog::saveAndStart() {
  // The path is checked before the flag is set, so an invalid path leaves the button usable.
  if (isSaving_ || !FilePickerUtils::checkPSExecutable(item_.path)) co_return;
  isSaving_ = true;
  QPointer<NoPsDialog> self(this);
  // A copy, so what is saved and started is fixed at the tap even if the dialog is destroyed while
  // suspended.
  const photoshop::PhotoshopItem item = item_;
  bool saved = false;
  try {
    auto adding = photoshop::PhotoshopSettingManager::instance().add(true, item);
    saved = co_await std::move(adding);
  } catch (const std::exception& e) {
    LogX::e(QStringLiteral("NoPsDialog: the installation was not saved: ") + QString::fromUtf8(e.what()));
  }
  if (!saved) {
    // The dialog stays with the path filled in, so the designer can try again.
    UIX::of().showToast(I18N::text(LangKey::modify_fail));
    // Only reset when the dialog still exists.
    if (self) self->isSaving_ = false;
    co_return;
  }
  // Closing may destroy the dialog, so what follows uses only the local copy and the manager.
  if (self) UIX::of().closeDialogOf(self);
  auto& manager = photoshop::PhotoshopSettingManager::instance();
  photoshop::CmdUtils::startPS(item.path, manager.os());
}

PsOpenDialog::PsOpenDialog(QWidget* parent)
    : QWidget(parent), pick_(photoshop::PhotoshopSettingManager::instance().config) {
  setObjectName(QStringLiteral("PsOpenDialog"));
  QString& target = AIPanelManager::instance().startTargetPs;
  // Until the user picks, the start target is the current installation.
  target = photoshop::PhotoshopSettingManager::instance().config.current_name;

  QVBoxLayout* column = panelColumn(this, ps::radius, ps::openWidth);
  const double inner = ps::openWidth - 2 * m::paddingSide;
  column->addWidget(
      new DialogText(I18N::text(LangKey::tip_wx), regularText(ps::titleSize), Qt::AlignHCenter, std::nullopt, inner), 0,
      Qt::AlignHCenter);
  column->addSpacing(px(m::gapAfterTitle));
  column->addWidget(
      new DialogText(I18N::text(LangKey::open_ps), regularText(ps::openTextSize), Qt::AlignHCenter, ps::textWidth), 0,
      Qt::AlignHCenter);
  column->addSpacing(px(m::gapAfterText));

  controller_ = new widgets::DropdownTextController(QString(), this);
  widgets::CustomDropdownSettings settings;
  settings.items = pick_.labels();
  settings.controller = controller_;
  // The controller starts empty; the hint shows the current installation's name.
  settings.hintText = target;
  // The dialog's regular face, as its other texts; the dropdown's own default is the widget's face.
  const widgets::TextStyle regular = regularText(ps::dropdownTextSize);
  // One style for the hint, the selection and the list items.
  const widgets::DropdownTextStyle white{regular.colorOr(), regular.fontSize, regular.fontWeight,
                                         regular.font().families()};
  settings.hintStyle = white;
  settings.selectedStyle = white;
  settings.listItemStyle = white;
  settings.borderRadius = sd(m::fieldRadius);
  settings.fillColor = QColor::fromRgba(theme::dialog::colors::field);
  settings.onChanged = [this](const QString& label) { onPicked(label); };
  dropdown_ = new widgets::CustomDropdown(std::move(settings));
  dropdown_->setFixedSize(px(ps::dropdownWidth), px(ps::dropdownHeight));
  column->addWidget(dropdown_, 0, Qt::AlignHCenter);
  column->addSpacing(px(m::gapAfterText + 4));

  openButton_ =
      primaryImageButton(I18N::text(LangKey::open), regularText(m::primaryButtonTextSize), [this] { open(); });
  openButton_->setObjectName(QStringLiteral("openButton"));
  column->addWidget(openButton_, 0, Qt::AlignHCenter);
  column->addSpacing(px(m::gapBeforeLink));
  column->addWidget(
      linkText(I18N::text(LangKey::find_help), m::linkSize, [] { help_doc::open(help_doc::kPsOpenAnchor); }), 0,
      Qt::AlignHCenter);
  placeCloseIcon(this, ps::openWidth, ps::closeIconSize);
}

void PsOpenDialog::onPicked(const QString& label) {
  pick_.pickLabel(label);
  // Only the start target changes; the current installation stays as it is.
  AIPanelManager::instance().startTargetPs = pick_.name();
}

void PsOpenDialog::open() {
  auto& manager = photoshop::PhotoshopSettingManager::instance();
  // None when no saved installation carries the picked name; the dialog then stays open.
  const std::optional<QString> path = pick_.pathToStart(manager.config);
  if (!path) {
    LogX::w(QStringLiteral("PsOpenDialog: no installation is named ") + pick_.name());
    return;
  }
  // Started before closing; this is a plain call, so the dialog is still alive here.
  photoshop::CmdUtils::startPS(*path, manager.os());
  UIX::of().closeDialogOf(this);
}

NoPsPluginDialog::NoPsPluginDialog(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("NoPsPluginDialog"));
  QVBoxLayout* column = panelColumn(this, ps::radius, ps::openWidth);
  const double inner = ps::openWidth - 2 * m::paddingSide;
  column->addWidget(
      new DialogText(I18N::text(LangKey::tip_wx), semiboldText(ps::titleSize), Qt::AlignHCenter, std::nullopt, inner),
      0, Qt::AlignHCenter);
  column->addSpacing(px(m::gapAfterTitle));
  // The message is not a localised key like the other texts.
  column->addWidget(new DialogText(kMessage, semiboldText(ps::pluginTextSize), Qt::AlignHCenter, ps::textWidth), 0,
                    Qt::AlignHCenter);
  column->addSpacing(px(m::gapAfterText + 4));
  // This dialog's only action opens the plugin section of the help and leaves the dialog open.
  QWidget* help = primaryImageButton(I18N::text(LangKey::to_help), semiboldText(m::primaryButtonTextSize),
                                     [] { help_doc::open(help_doc::kPsPluginAnchor); });
  help->setObjectName(QStringLiteral("helpButton"));
  column->addWidget(help, 0, Qt::AlignHCenter);
  placeCloseIcon(this, ps::openWidth, ps::closeIconSize);
}

}  // namespace dialogs
