#include "app/manager/hotkey_list_entity.h"

#include "app/entity/strict_json.h"

HotkeyListEntity HotkeyListEntity::fromJson(const Json& json) {
  HotkeyListEntity entity;
  if (!json.is_object()) throw RecordReadError("hotkey table: expected an object");
  auto it = json.find("list");
  if (it == json.end() || it->is_null()) return entity;
  if (!it->is_array()) throw RecordReadError("hotkey table: \"list\" is not a list");
  for (const Json& element : *it) entity.list.push_back(HotkeyItemEntity::fromJson(element));
  return entity;
}

Json HotkeyListEntity::toMap() const {
  Json items = Json::array();
  for (const HotkeyItemEntity& item : list) items.push_back(item.toJson());
  Json json = Json::object();
  json["list"] = std::move(items);
  return json;
}

HotkeyListEntity HotkeyListEntity::clone() const {
  HotkeyListEntity copy;
  for (const HotkeyItemEntity& item : list) {
    HotkeyItemEntity entry;
    entry.action = item.action;
    entry.name = item.name;
    entry.hotkeys = item.hotkeys;
    entry.enable = item.enable;
    copy.list.push_back(std::move(entry));
  }
  return copy;
}

QList<HotkeyItemEntity> HotkeyConfiguration::getDefault() {
  const auto shift = QStringLiteral("Shift");
  return {
      {QStringLiteral("k1"), QStringLiteral("快捷键设置"), {QStringLiteral("F4")}, true},
      {QStringLiteral("k2"), QStringLiteral("提示生成器"), {QStringLiteral("F3")}, true},
      {QStringLiteral("k3"), QStringLiteral("文生图"), {shift, QStringLiteral("1")}, true},
      {QStringLiteral("k4"), QStringLiteral("生成相似图"), {shift, QStringLiteral("2")}, true},
      {QStringLiteral("k5"), QStringLiteral("局部重绘"), {shift, QStringLiteral("3")}, true},
      {QStringLiteral("k6"), QStringLiteral("线稿上色"), {shift, QStringLiteral("4")}, true},
      {QStringLiteral("k7"), QStringLiteral("无损放大"), {shift, QStringLiteral("5")}, true},
      {QStringLiteral("k8"), QStringLiteral("扩图"), {shift, QStringLiteral("Q")}, true},
      {QStringLiteral("k9"), QStringLiteral("艺术融合"), {shift, QStringLiteral("W")}, true},
      {QStringLiteral("k10"), QStringLiteral("引擎列表"), {}, false},
      {QStringLiteral("k11"), QStringLiteral("立即生成"), {}, false},
      {QStringLiteral("k12"), QStringLiteral("高级设置"), {}, false},
  };
}
