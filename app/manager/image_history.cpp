#include "app/manager/image_history.h"

#include "app/entity/strict_json.h"

Json ImageHistory::toJson() const {
  Json items = Json::array();
  for (const ImageListItem& item : list) items.push_back(item.toJson());
  Json json = Json::object();
  json["list"] = std::move(items);
  return json;
}

ImageHistory ImageHistory::fromJson(const Json& json) {
  if (!json.is_object()) throw RecordReadError("history: expected an object");
  auto it = json.find("list");
  if (it == json.end() || !it->is_array()) throw RecordReadError("history: \"list\" is not a list");
  ImageHistory history;
  for (const Json& element : *it) history.list.push_back(ImageListItem::fromJson(element));
  return history;
}

qsizetype ImageHistory::indexOfPid(const QString& pid) const {
  for (qsizetype i = 0; i < list.size(); ++i)
    if (list[i].pid == pid) return i;
  return -1;
}

bool ImageHistory::removePid(const QString& pid) {
  const qsizetype index = indexOfPid(pid);
  if (index < 0) return false;
  list.removeAt(index);
  return true;
}
