#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include <QString>

#include "foundation/base/json.h"
#include "foundation/platform_wrapper/adlog_info.h"

namespace platform_wrapper {

class AbsAdValueCalculator;
class AdKeyValueStore;

enum class AdValueCalculatorImpl { HX };

// The server ad configuration (key-value entry "tarvo_server_ad_config", read once per window) and
// the window's ad-value calculator.
class AdConfigManager {
 public:
  static constexpr const char* kServerAdConfigKey = "tarvo_server_ad_config";

  AdConfigManager();
  ~AdConfigManager();
  AdConfigManager(const AdConfigManager&) = delete;
  AdConfigManager& operator=(const AdConfigManager&) = delete;

  static AdConfigManager& instance();

  void init(AdValueCalculatorImpl kind);
  AbsAdValueCalculator* calculator() const { return calculator_.get(); }

  // The configuration object, or none when the entry is missing or is not a JSON object.
  std::optional<Json> getAdConfig();
  // Each entry, or none when missing, empty or not above 0 (and for lists, when not all numbers).
  std::optional<Json> getSv();
  std::optional<Json> getSvDaily();
  std::optional<std::int64_t> getSvT();
  std::optional<std::int64_t> getEVal();

  void calculatorAdValue(const AdlogInfo& info);
  void extendLogParams(const AdlogInfo& info, QString& buffer);

  // The window's key-value store as registered for ad reporting.
  AdKeyValueStore& store();

 private:
  std::optional<Json> thresholdList(const char* key);
  std::optional<std::int64_t> positiveInteger(const char* key);

  std::unique_ptr<AbsAdValueCalculator> calculator_;
  bool isConfigRead_ = false;
  std::optional<Json> config_;
};

}  // namespace platform_wrapper
