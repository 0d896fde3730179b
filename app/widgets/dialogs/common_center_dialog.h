#pragma once

#include <QWidget>

#include "app/utils/common_dialog_entity.h"

namespace dialogs {

// The yes-or-no dialog: title, message and two buttons side by side, the left one secondary and
// the right one primary, in a small or a large size. A button closes this dialog (not whatever is
// on top) and then runs its action.
class CommonCenterDialog : public QWidget {
  Q_OBJECT
 public:
  CommonCenterDialog(CommonDialogEntity entity, bool small, QWidget* parent = nullptr);

  const CommonDialogEntity& entity() const { return entity_; }
  bool isSmall() const { return small_; }

  QWidget* leftButton() const { return leftButton_; }
  QWidget* rightButton() const { return rightButton_; }
  // The texts the buttons show: the entity's, else those of cancel and confirm.
  const QString& leftLabel() const { return leftLabel_; }
  const QString& rightLabel() const { return rightLabel_; }

 private:
  void onButton(const CommonDialogEntity::Click& action);

  CommonDialogEntity entity_;
  bool small_;
  QWidget* leftButton_ = nullptr;
  QWidget* rightButton_ = nullptr;
  QString leftLabel_;
  QString rightLabel_;
};

}  // namespace dialogs
