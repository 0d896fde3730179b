#pragma once

#include <QCoroTask>

#include "app/manager/global_data_entity.h"
#include "app/manager/shared_json_store.h"

// "global_data.json" of the user folder, read once at the window's first use.
class GlobalDataManager : public SharedJsonStore {
 public:
  GlobalDataManager();

  static GlobalDataManager& instance();

  GlobalDataEntity data;

  // Moves the crop window's guide on by `steps` from what this window shows. The guide only goes
  // forward, so the file keeps the larger of its own progress and this one: two windows that
  // both finish the same step advance it once, and a window that saw an older step never moves
  // the file back.
  QCoro::Task<bool> raiseCropUserGuide(int steps);

  Json toJson() const override { return data.toJson(); }
  void init() override { data = GlobalDataEntity(); }
  void parseJson(const Json& json) override { data = GlobalDataEntity::fromJson(json); }
};
