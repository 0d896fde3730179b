#pragma once

#include <memory>
#include <vector>

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include "app/manager/hotkey_item_entity.h"
#include "app/tool_windows/hotkey/hotkey_setting_state.h"
#include "app/widgets/state_views/header_and_footer_staggered_list_view.h"
#include "app/widgets/ui_services/hotkey_service.h"

class QLineEdit;

namespace hotkey {

class HotkeySettingBloc;

// How a row shows its keys: "Shift+1", or the hint when it has none.
QString keyText(const QStringList& keys);

// One row per entry of the window's copy of the table. Loads read that copy again, so ticks made in
// the window stay.
class HotkeySuperList
    : public widgets::HeaderAndFooterStaggeredListView<HotkeySuperList, std::shared_ptr<HotkeyListEntity>,
                                                       HotkeyItemEntity> {
  Q_OBJECT
 public:
  explicit HotkeySuperList(HotkeySettingBloc* bloc, QWidget* parent = nullptr);

  int crossAxisCount() const override { return 1; }
  // The registration of the test key; 0 until the list has started.
  HotkeyService::Id testKeyId() const { return testKeyId_; }

 protected:
  void viewInit() override;
  QCoro::Task<std::shared_ptr<HotkeyListEntity>> getItemData(int page) override;
  std::vector<HotkeyItemEntity> dataSource(const std::shared_ptr<HotkeyListEntity>& data) override;
  QWidget* childItemBuilder(QWidget* context, int index) override;

 private:
  void toggle(int index);
  void select(int index);

  QPointer<HotkeySettingBloc> bloc_;
  HotkeyService::Id testKeyId_ = 0;
};

// A row: the enabled box, the action's name and its keys; the selected row's keys are a text field.
class HotkeyRowView : public QWidget {
  Q_OBJECT
 public:
  HotkeyRowView(const HotkeyItemEntity& item, int index, bool isSelected, std::function<void()> onToggle,
                std::function<void()> onSelect, QWidget* parent = nullptr);

  QWidget* checkBox() const { return checkBox_; }
  QWidget* keyCell() const { return keyCell_; }
  // Null unless the row is selected.
  QLineEdit* keyField() const { return keyField_; }

 private:
  QWidget* checkBox_ = nullptr;
  QWidget* keyCell_ = nullptr;
  QLineEdit* keyField_ = nullptr;
};

}  // namespace hotkey
