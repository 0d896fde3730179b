#pragma once

#include <optional>
#include <string_view>

#include <QCoroTask>

#include "app/ai_engine/ai_engine_item_entity.h"
#include "app/ai_engine/ai_engine_list_entity.h"
#include "app/manager/shared_json_store.h"

namespace ai_engine {

// The window's copy of the engine list ("ai_cfg.json" in the user folder). Several windows change the
// list, so every write re-reads the file under its lock and applies just this one change to what it
// holds now: another window's entries are never dropped or put back to an older state.
class AIEngineManager : public SharedJsonStore {
 public:
  static constexpr std::string_view kTypeName = "AIEngineManager";
  static constexpr const char* kFileName = "ai_cfg.json";

  // The window's manager. Reads nothing; sets the file path while it is still empty.
  static AIEngineManager& instance();

  AIEngineListEntity data;

  // Re-reads the file (a damaged one is moved aside, leaving the list empty) and answers the first
  // current entry; nothing on any failure.
  QCoro::Task<std::optional<AIEngineItemEntity>> getCurrent();
  // Each change answers whether the file holds it afterwards: false when it could not be written (the
  // file stayed locked, the folder cannot be written), which the designer must be told.
  // Replaces the entry with the item's id in place, or puts the item first; it becomes current.
  QCoro::Task<bool> add(AIEngineItemEntity item);
  // Removes the entry with the item's id (no such entry: nothing is written, and that is true). With
  // selectFirst the entry now first becomes current, unless another one already is.
  QCoro::Task<bool> del(AIEngineItemEntity item, bool selectFirst);
  enum class UseResult { switched, unchanged, notSaved };
  // Makes the item's entry current; unchanged when it already was, the list is empty or has no such entry.
  QCoro::Task<UseResult> use(AIEngineItemEntity item);
  // Replaces the entry with the item's id in place; no such entry: nothing is written, and that is true.
  QCoro::Task<bool> modify(AIEngineItemEntity item);
  // Re-reads the file (a damaged one is moved aside) and adds the built-in server entry ("-9") as
  // current when it is missing.
  QCoro::Task<void> createTrialEngine();

  void resetState();
  void _selectFirstUse();

  Json toJson() const override { return data.toMap(); }
  void init() override { data = AIEngineListEntity::newEntity(); }
  void parseJson(const Json& json) override { data = AIEngineListEntity::fromJson(json); }

 private:
  qsizetype indexOf(const QString& id) const;
};

}  // namespace ai_engine
