#pragma once

#include <memory>
#include <optional>

#include <QString>
#include <QStringList>

#include "foundation/base/json.h"

// One row of the hotkey table. The key list is shared between an entry and its clones, so a
// clone edited in place changes the entry it was copied from (the hotkey window relies on that).
struct HotkeyItemEntity {
  std::optional<QString> action;
  std::optional<QString> name;
  std::shared_ptr<QStringList> hotkeys = std::make_shared<QStringList>();
  std::optional<bool> enable;

  HotkeyItemEntity() = default;
  HotkeyItemEntity(QString action, QString name, QStringList hotkeys, bool enable);

  Json toJson() const;
  // Strict: "action" and "name" texts, "hotkeys" a present list, "enable" a bool; an absent or
  // null single value reads as no value. Raises RecordReadError.
  static HotkeyItemEntity fromJson(const Json& json);
};
