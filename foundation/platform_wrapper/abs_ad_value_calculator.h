#pragma once

#include <QString>

#include "foundation/platform_wrapper/adlog_info.h"

namespace platform_wrapper {

class AdConfigManager;

// Accumulates ad prices into the four values and reports value events at thresholds.
class AbsAdValueCalculator {
 public:
  AbsAdValueCalculator(QString tag, AdConfigManager& config);
  virtual ~AbsAdValueCalculator() = default;
  AbsAdValueCalculator(const AbsAdValueCalculator&) = delete;
  AbsAdValueCalculator& operator=(const AbsAdValueCalculator&) = delete;

  virtual void calculateAdValue(const AdlogInfo& info) = 0;
  // Adds the price and the last computed values to a usage-log line: adv-, val-, dval-, tval-.
  virtual void extendLogParams(const AdlogInfo& info, QString& buffer);

  QString tag;
  double totalValue = 0;
  double singleValue = 0;
  double dailyValue = 0;
  double targetValue = 0;

 protected:
  AdConfigManager& config_;
};

}  // namespace platform_wrapper
