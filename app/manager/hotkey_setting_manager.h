#pragma once

#include <QCoroTask>

#include "app/manager/hotkey_list_entity.h"
#include "app/manager/shared_json_store.h"

// The table of hotkeys that the hotkey window shows ("hotkey_cfg.json").
class HotkeySettingManager : public SharedJsonStore {
 public:
  HotkeySettingManager();

  // The window's store; nothing is read at its first use.
  static HotkeySettingManager& instance();

  HotkeyListEntity data;

  // Reads the file again; an empty table becomes the default one and is written. A file that
  // does not read as a table is first moved aside to "hotkey_cfg.json.damaged-<time>" so the
  // user's content survives, then replaced by the defaults.
  QCoro::Task<bool> initConfig();
  // Replaces the entry with the item's action, or puts the item first; then writes the file.
  QCoro::Task<bool> add(HotkeyItemEntity item);

  Json toJson() const override { return data.toMap(); }
  void init() override { data = HotkeyListEntity::newEntity(); }
  void parseJson(const Json& json) override { data = HotkeyListEntity::fromJson(json); }
};
