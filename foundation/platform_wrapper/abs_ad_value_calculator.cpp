/*
 * Appends the record's price and the calculator's last computed values to a usage-log line; the
 * constructor only keeps the tag and configuration manager for subclasses.
 */
#include "foundation/platform_wrapper/abs_ad_value_calculator.h"

#include <utility>

#include "foundation/base/json.h"

namespace platform_wrapper {

AbsAdValueCalculator::AbsAdValueCalculator(QString tag, AdConfigManager& config)
    : tag(std::move(tag)), config_(config) {}

void AbsAdValueCalculator::extendLogParams(const AdlogInfo& info, QString& buffer) {
  // A missing record, or a price of 0 or below, prints as 0 instead of the stored price.
  const bool hasPrice = info.data && info.data->priceValue() > 0;
  buffer += QStringLiteral("adv-") + (hasPrice ? base::dartNumText(info.data->price) : QStringLiteral("0")) + " ";
  buffer += QStringLiteral("val-") + base::dartNumText(singleValue) + " ";
  buffer += QStringLiteral("dval-") + base::dartNumText(dailyValue) + " ";
  buffer += QStringLiteral("tval-") + base::dartNumText(totalValue) + " ";
}

}  // namespace platform_wrapper
