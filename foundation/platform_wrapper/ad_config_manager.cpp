/*
 * Holds one window's server ad configuration and its ad-value calculator, both reached through the
 * window scope's slot. The configuration text is read from the ad key-value store on the first
 * getter call and cached, so later changes to the entry are not seen. Each typed getter re-checks
 * the cached object. calculatorAdValue and extendLogParams do nothing until init has chosen a
 * calculator.
 */
#include "foundation/platform_wrapper/ad_config_manager.h"

#include <cmath>

#include "foundation/base/json_limits.h"
#include "foundation/base/window_scope.h"
#include "foundation/log_wrapper/log_x.h"
#include "foundation/platform_wrapper/abs_ad_value_calculator.h"
#include "foundation/platform_wrapper/ad_key_value_store.h"
#include "foundation/platform_wrapper/hx_ad_value_calculator_impl.h"
#include "foundation/services_wrapper/services_factory.h"

namespace platform_wrapper {

AdConfigManager::AdConfigManager() = default;
AdConfigManager::~AdConfigManager() = default;

AdConfigManager& AdConfigManager::instance() { return base::WindowScope::current().slot<AdConfigManager>(); }

// HX is the only kind, so each call builds a fresh calculator bound to this manager, destroying
// any earlier one.
void AdConfigManager::init(AdValueCalculatorImpl kind) {
  switch (kind) {
    case AdValueCalculatorImpl::HX:
      calculator_ = std::make_unique<HXAdValueCalculatorImpl>(*this);
      break;
  }
}

std::optional<Json> AdConfigManager::getAdConfig() {
  // The flag is set before reading, so a missing, empty or unreadable entry is never read again:
  // every later call returns none.
  if (!isConfigRead_) {
    isConfigRead_ = true;
    const auto text = store().getText(QString::fromLatin1(kServerAdConfigKey));
    if (text && !text->isEmpty()) {
      Json json = base::parseJsonOrDiscarded(*text);
      if (json.is_object()) {
        config_ = std::move(json);
      } else {
        // Written by the server side, not the user: an unreadable one counts as none rather than
        // failing every ad callback of the window.
        LogX::w(QStringLiteral("server ad configuration is not a JSON object; ad values are not accumulated"));
      }
    }
  }
  return config_;
}

std::optional<Json> AdConfigManager::thresholdList(const char* key) {
  const auto config = getAdConfig();
  if (!config) return std::nullopt;
  auto it = config->find(key);
  // A list is returned only when it is non-empty and every element is a number; one non-number
  // element rejects the whole list.
  if (it == config->end() || !it->is_array() || it->empty()) return std::nullopt;
  for (const auto& item : *it) {
    if (!item.is_number()) return std::nullopt;
  }
  return *it;
}

std::optional<std::int64_t> AdConfigManager::positiveInteger(const char* key) {
  const auto config = getAdConfig();
  if (!config) return std::nullopt;
  auto it = config->find(key);
  if (it == config->end() || !it->is_number()) return std::nullopt;
  // Three JSON number kinds. A real must be a positive whole value not above 9.0e15: 30.0 gives
  // 30, and 30.5 gives none. An unsigned value must fit int64, and a signed one must be above 0.
  if (it->is_number_float()) {
    const double value = it->get<double>();
    if (!(value > 0) || value != std::floor(value) || value > 9.0e15) return std::nullopt;
    return static_cast<std::int64_t>(value);
  }
  if (it->is_number_unsigned()) {
    const auto value = it->get<std::uint64_t>();
    if (value == 0 || value > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
    return static_cast<std::int64_t>(value);
  }
  const auto value = it->get<std::int64_t>();
  if (value <= 0) return std::nullopt;
  return value;
}

std::optional<Json> AdConfigManager::getSv() { return thresholdList("sv"); }

std::optional<Json> AdConfigManager::getSvDaily() { return thresholdList("sv_daily"); }

std::optional<std::int64_t> AdConfigManager::getSvT() { return positiveInteger("sv_t"); }

std::optional<std::int64_t> AdConfigManager::getEVal() { return positiveInteger("e_val"); }

void AdConfigManager::calculatorAdValue(const AdlogInfo& info) {
  if (calculator_) calculator_->calculateAdValue(info);
}

void AdConfigManager::extendLogParams(const AdlogInfo& info, QString& buffer) {
  if (calculator_) calculator_->extendLogParams(info, buffer);
}

AdKeyValueStore& AdConfigManager::store() { return services_factory::of<AdKeyValueStore>(); }

}  // namespace platform_wrapper
