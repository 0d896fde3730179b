#pragma once

#include <QCoroTask>
#include <QLineEdit>
#include <QWidget>

#include "app/photoshop/photoshop_config.h"
#include "app/widgets/dialogs/ps_open_pick.h"

namespace widgets {
class CustomDropdown;
class DropdownTextController;
}  // namespace widgets

// The dialogs the main window shows when Photoshop cannot take part in a generation.
namespace dialogs {

// No installation is configured yet: the user gives the Photoshop program's path, which is saved as
// the current installation and started.
class NoPsDialog : public QWidget {
  Q_OBJECT
 public:
  explicit NoPsDialog(photoshop::PhotoshopItem item, QWidget* parent = nullptr);

  const photoshop::PhotoshopItem& item() const { return item_; }
  QLineEdit* pathField() const { return pathController_; }
  QWidget* fileIcon() const { return fileIcon_; }
  QWidget* saveButton() const { return saveButton_; }

  // The file icon: the system file picker, then the Photoshop check of the picked path.
  QCoro::Task<void> pickFile();
  // The save button: check, save as the current installation, close, start Photoshop.
  QCoro::Task<void> saveAndStart();

 private:
  photoshop::PhotoshopItem item_;
  QLineEdit* pathController_ = nullptr;
  QWidget* fileIcon_ = nullptr;
  QWidget* saveButton_ = nullptr;
  bool isSaving_ = false;
};

// Installations are configured and the plug-in file is in place, but Photoshop does not answer: the
// user picks an installation and starts it. Each opening starts from the current installation.
class PsOpenDialog : public QWidget {
  Q_OBJECT
 public:
  explicit PsOpenDialog(QWidget* parent = nullptr);

  const PsOpenPick& pick() const { return pick_; }
  widgets::CustomDropdown* dropdown() const { return dropdown_; }
  QWidget* openButton() const { return openButton_; }

  // The open button: starts the picked installation and closes; a pick that matches no
  // installation starts nothing and leaves the dialog open.
  void open();

 private:
  void onPicked(const QString& label);

  PsOpenPick pick_;
  widgets::DropdownTextController* controller_ = nullptr;
  widgets::CustomDropdown* dropdown_ = nullptr;
  QWidget* openButton_ = nullptr;
};

// Photoshop does not answer and the plug-in file is missing: points the user to the help.
class NoPsPluginDialog : public QWidget {
  Q_OBJECT
 public:
  static inline const QString kMessage = QStringLiteral("检测到PhotoShop插件无法正常工作，请前往帮助中心查看解决方案");

  explicit NoPsPluginDialog(QWidget* parent = nullptr);
};

}  // namespace dialogs
