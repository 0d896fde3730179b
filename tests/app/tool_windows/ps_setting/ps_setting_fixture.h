#pragma once

#include <memory>
#include <vector>

#include "app/multi_window/window_controller.h"
#include "app/tool_windows/ps_setting/photo_shop_list_view.h"
#include "app/tool_windows/ps_setting/photo_shop_setting_bloc.h"
#include "app/tool_windows/ps_setting/photo_shop_setting_page.h"
#include "app/tool_windows/ps_setting/ps_config_dialog.h"
#include "tests/app/dialogs/dialogs_fixture.h"

inline const QString kRefusedToast = QStringLiteral("请选择 Photoshop.exe 应用程序");
inline const QString kAlreadyAddedToast = QStringLiteral("该版本 Photoshop 已添加过了");

// The Photoshop settings window (id 30) on the test disk of DialogsTest, its page in the root.
class PsSettingTest : public DialogsTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Builds the page and waits until its list has loaded.
  void openWindow();
  void closeWindow();

  ps_setting::PhotoShopSettingBloc* bloc() const { return page->bloc(); }
  ps_setting::PhotoShopSuperList* list() const { return page->view()->list(); }
  // The tiles on show, in list order.
  std::vector<ps_setting::PhotoShopItemView*> tiles() const;
  // The name of the tile with the badge; empty when none has it.
  QString badgeName() const;
  QStringList tileNames() const;

  // Waits for the handlers and the list's reload to settle.
  void settle();
  void clickTile(int index);
  ps_setting::PSConfigDialog* openEdit(int index);
  ps_setting::PSConfigDialog* openAdd();
  ps_setting::PSConfigDialog* configDialog() const { return topDialog<ps_setting::PSConfigDialog>(); }
  // Types into a field as a user does.
  static void type(QLineEdit* field, const QString& text);
  // Answers the delete confirmation.
  void confirmDelete(bool yes);

  // Stores these installations (made on the disk), newest first, with `current` current.
  void store(const QStringList& folders, int current);

  std::unique_ptr<ps_setting::PhotoShopSettingPage> page;
  QList<multi_window::WindowOperation> operations;
};
