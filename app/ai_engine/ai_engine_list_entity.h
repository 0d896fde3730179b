#pragma once

#include <string_view>

#include <QList>

#include "app/ai_engine/ai_engine_item_entity.h"
#include "foundation/base/json.h"

namespace ai_engine {

// The persisted engine list ("ai_cfg.json"), in the order the engine window shows it.
struct AIEngineListEntity {
  static constexpr std::string_view kTypeName = "AIEngineListEntity";

  QList<AIEngineItemEntity> list;

  static AIEngineListEntity newEntity() { return {}; }
  // A missing, null or empty "list" is an empty list; every element must read as an entry.
  static AIEngineListEntity fromJson(const Json& json);
  Json toMap() const;
};

}  // namespace ai_engine
