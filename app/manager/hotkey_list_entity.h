#pragma once

#include <QList>

#include "app/manager/hotkey_item_entity.h"
#include "foundation/base/json.h"

// The content of "hotkey_cfg.json".
struct HotkeyListEntity {
  QList<HotkeyItemEntity> list;

  // A missing, null or empty "list" gives an empty table; otherwise each element is read
  // strictly (raises RecordReadError).
  static HotkeyListEntity fromJson(const Json& json);
  static HotkeyListEntity newEntity() { return {}; }
  Json toMap() const;
  // New entries with the same action, name and switch, sharing the key lists of these.
  HotkeyListEntity clone() const;
};

// The table written at the first start.
class HotkeyConfiguration {
 public:
  static QList<HotkeyItemEntity> getDefault();
};
