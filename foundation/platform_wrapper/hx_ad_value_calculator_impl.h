#pragma once

#include <cstdint>
#include <vector>

#include <QString>

#include "foundation/base/json.h"
#include "foundation/platform_wrapper/abs_ad_value_calculator.h"
#include "foundation/platform_wrapper/hx_gear_entity.h"

namespace platform_wrapper {

// The calculator with a target value, single-value gears and daily-value gears in a rolling window.
class HXAdValueCalculatorImpl : public AbsAdValueCalculator {
 public:
  static constexpr const char* kGlobalTotalPriceKey = "tarvo_ad_global_total_price";
  static constexpr const char* kSingleTotalPriceKey = "tarvo_ad_single_total_price";
  static constexpr const char* kDailyTotalPriceKey = "tarvo_ad_daily_total_price";
  static constexpr const char* kTargetTotalPriceKey = "tarvo_ad_target_total_price";
  static constexpr const char* kDailyStartTimeKey = "tarvo_ad_daily_start_time";
  static constexpr const char* kSingleGearsKey = "tarvo_ad_single_gears";
  static constexpr const char* kDailyGearsKey = "tarvo_ad_daily_gears";
  static constexpr std::int64_t kDefaultEVal = 10;

  explicit HXAdValueCalculatorImpl(AdConfigManager& config);

  void calculateAdValue(const AdlogInfo& info) override;

  // Starts a new daily window (and clears the daily value and gears) once `windowMs` has passed since
  // the current one started.
  void calculateDailyResetTime(std::int64_t windowMs);
  void resetDailyAll();

  // The gears of each kind: the configured thresholds, with the stored submitted flags while the
  // stored list still has exactly those thresholds in that order. Empty when not configured.
  std::vector<HXGearEntity> getSingleGears();
  std::vector<HXGearEntity> getDailyGears();

 private:
  std::vector<HXGearEntity> gearsFor(const Json& thresholds, const char* key);
  // Stores the number's text under the entry and answers the number.
  double writeNumber(const char* key, double value);
  // Walks the gears against `value`; answers true when something was reported.
  bool reportGears(std::vector<HXGearEntity> gears, double value, double price, const char* key, bool isSingle);
  void sendValueEvents(const Json& events);
  void logSummary(const QString& heading, double price, double value, bool isSubmitted, const QString& submittedPart,
                  const Json& events);
  // The entry's number, 0 when missing; raises AdRecordError when it holds no number.
  double readNumber(const char* key);
};

}  // namespace platform_wrapper
