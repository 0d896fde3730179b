#pragma once

#include <memory>

#include <QCoroTask>
#include <QLineEdit>
#include <QPointer>
#include <QWidget>

#include "app/photoshop/photoshop_config.h"
#include "app/tool_windows/ps_setting/photo_shop_setting_state.h"

namespace widgets {
class ToolBarView;
}

namespace ps_setting {

class PhotoShopSettingBloc;

// The form of one installation: its program path (typed or picked) and its display name. It edits a
// copy of the installation; only the bloc's save handler stores it, so closing the form without
// saving leaves the stored installation and the list as they were.
class PSConfigDialog : public QWidget {
  Q_OBJECT
 public:
  // `isNew`: the form adds an installation rather than editing a listed one.
  PSConfigDialog(PhotoShopSettingBloc* bloc, std::shared_ptr<PhotoShopSettingState> state,
                 photoshop::PhotoshopItem item, bool isDefault, bool isNew, QWidget* parent = nullptr);

  // The copy being edited, and the installation as it was when the form opened.
  const photoshop::PhotoshopItem& item() const { return item_; }
  const photoshop::PhotoshopItem& original() const { return original_; }
  bool isDefault() const { return isDefault_; }
  bool isStored() const { return !isNew_; }

  QLineEdit* pathField() const { return pathField_; }
  QLineEdit* notesField() const { return notesField_; }
  QWidget* fileIcon() const { return fileIcon_; }
  QWidget* helpLink() const { return helpLink_; }
  QWidget* saveButton() const { return saveButton_; }
  // Null unless a stored installation is edited while at least two are stored.
  QWidget* deleteButton() const { return deleteButton_; }

  // The file icon: the system picker, then the Photoshop check of the picked path.
  QCoro::Task<void> pickFile();
  void save();
  void askDelete();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QWidget* sectionRow(const QString& title, QWidget* trailing);
  QLineEdit* field(const QString& text, const QString& hint, const QString& name);

  QPointer<PhotoShopSettingBloc> bloc_;
  std::shared_ptr<PhotoShopSettingState> state_;
  photoshop::PhotoshopItem item_;
  const photoshop::PhotoshopItem original_;
  const bool isDefault_;
  const bool isNew_;
  widgets::ToolBarView* bar_ = nullptr;
  QLineEdit* pathField_ = nullptr;
  QLineEdit* notesField_ = nullptr;
  QWidget* fileIcon_ = nullptr;
  QWidget* helpLink_ = nullptr;
  QWidget* saveButton_ = nullptr;
  QWidget* deleteButton_ = nullptr;
};

}  // namespace ps_setting
