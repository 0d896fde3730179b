/*
 * Accumulates each shown ad's price into four running totals (target, global, single, daily), kept
 * as text in the ad key-value store, and turns them into value events on the bus. A call first
 * resets the daily state when the sv_t window has passed, then updates all four sums. A target at
 * or above e_val sends one event and zeroes the target; otherwise single gears from sv, then daily
 * gears from sv_daily, are checked. Gears are stored as JSON with submitted flags, so each
 * threshold fires once until the thresholds change or the daily reset clears them.
 */
#include "foundation/platform_wrapper/hx_ad_value_calculator_impl.h"

#include <string>

#include <QDateTime>

#include "foundation/base/json_limits.h"
#include "foundation/event_wrapper/event_wrapper.h"
#include "foundation/log_wrapper/log_x.h"
#include "foundation/platform_wrapper/ad_config_manager.h"
#include "foundation/platform_wrapper/ad_key_value_store.h"
#include "foundation/platform_wrapper/ad_log_events.h"

namespace platform_wrapper {
namespace {
QString key(const char* text) { return QString::fromLatin1(text); }

bool sameThresholds(const std::vector<HXGearEntity>& stored, const std::vector<HXGearEntity>& configured) {
  if (stored.size() != configured.size()) return false;
  for (std::size_t i = 0; i < stored.size(); ++i) {
    if (stored[i].thresholdValue() != configured[i].thresholdValue()) return false;
  }
  return true;
}

// Values as the usage log writes them: texts bare, numbers in the product's number form.
QString itemText(const Json& value) {
  if (value.is_string()) return QString::fromStdString(value.get<std::string>());
  return base::dartNumText(value);
}

Json valueEvent(double singleValue, double dailyValue) {
  Json event = Json::object();
  event["event"] = "ad_value";
  event["event_val"] = singleValue;
  event["daily_event_val"] = dailyValue;
  return event;
}
}  // namespace

HXAdValueCalculatorImpl::HXAdValueCalculatorImpl(AdConfigManager& config)
    : AbsAdValueCalculator(QStringLiteral("ZR-AD => "), config) {}

void HXAdValueCalculatorImpl::calculateAdValue(const AdlogInfo& info) {
  const double price = info.data ? info.data->priceValue() : 0.0;
  // Nothing accumulates without a record, a positive price and a readable configuration; a NaN
  // price also fails !(price > 0).
  if (!info.data || !(price > 0) || !config_.getAdConfig()) {
    const QString priceText = info.data ? base::dartNumText(info.data->price) : QStringLiteral("null");
    LogX::w(tag + " 广告配置为空，不累计价格 price " + priceText);
    return;
  }
  // sv_t is in seconds: 86400 gives a window of 86400000 ms.
  if (const auto svT = config_.getSvT()) calculateDailyResetTime(*svT * 1000);

  // Every entry is read before any is written: a damaged one fails the call with all four unchanged.
  const double targetSum = readNumber(kTargetTotalPriceKey) + price;
  const double totalSum = readNumber(kGlobalTotalPriceKey) + price;
  const double singleSum = readNumber(kSingleTotalPriceKey) + price;
  const double dailySum = readNumber(kDailyTotalPriceKey) + price;
  targetValue = roundTwoDecimals(writeNumber(kTargetTotalPriceKey, targetSum));
  totalValue = roundTwoDecimals(writeNumber(kGlobalTotalPriceKey, totalSum));
  singleValue = roundTwoDecimals(writeNumber(kSingleTotalPriceKey, singleSum));
  dailyValue = roundTwoDecimals(writeNumber(kDailyTotalPriceKey, dailySum));

  const std::int64_t eVal = config_.getEVal().value_or(kDefaultEVal);
  // Reaching the target sends one event and returns, so no gears are checked for this ad. With
  // eVal 5 and a stored target of 4.2, a price of 1 makes 5.2 and reports.
  if (targetValue >= static_cast<double>(eVal)) {
    Json event = valueEvent(singleValue, dailyValue);
    event["e_val"] = targetValue;
    event["e_t"] = "single";
    const Json events = Json::array({event});
    sendValueEvents(events);
    // Only the target starts over; the other three totals keep growing.
    config_.store().setText(key(kTargetTotalPriceKey), QStringLiteral("0"));
    logSummary(QStringLiteral("目标广告价格估算 => "), price, dailyValue, true,
               QStringLiteral("上报目标档位：eVal = ") + QString::number(eVal), events);
    return;
  }

  // Daily gears are checked only when no single gear fired for this ad.
  if (reportGears(getSingleGears(), singleValue, price, kSingleGearsKey, true)) return;
  reportGears(getDailyGears(), dailyValue, price, kDailyGearsKey, false);
}

bool HXAdValueCalculatorImpl::reportGears(std::vector<HXGearEntity> gears, double value, double price,
                                          const char* gearsKey, bool isSingle) {
  if (gears.empty()) {
    LogX::w(tag + (isSingle ? " 获取【单次广告】价格档位数组为空，不开启上报！"
                            : " 获取【每日价格】价格档位数组为空，不开启上报！"));
    return false;
  }
  Json events = Json::array();
  Json reported = Json::array();
  for (auto& gear : gears) {
    // Every unsubmitted gear at or below the value fires, each with its own event: thresholds
    // [1,3,5] with value 3.4 fire 1 and 3, and 5 waits.
    if (gear.submitted || !(value >= gear.thresholdValue())) continue;
    gear.submitted = true;
    reported.push_back(gear.threshold);
    Json event = valueEvent(singleValue, dailyValue);
    if (isSingle) event["e_t"] = "total";
    events.push_back(std::move(event));
  }
  const bool isSubmitted = !events.empty();
  if (isSubmitted) {
    sendValueEvents(events);
    // The gears are written back, with all thresholds and their new flags, only when something
    // fired, so gearsFor can match them next time.
    config_.store().setText(key(gearsKey), QString::fromStdString(gearsToJson(gears).dump()));
  }
  logSummary(isSingle ? QStringLiteral("单次广告价格估算 => ") : QStringLiteral("每日广告价格估算 => "), price, value,
             isSubmitted, QStringLiteral("上报档位：") + QString::fromStdString(reported.dump()) + " ， ", events);
  return isSubmitted;
}

void HXAdValueCalculatorImpl::calculateDailyResetTime(std::int64_t windowMs) {
  const QString startText = config_.store().getText(key(kDailyStartTimeKey)).value_or(QStringLiteral("0"));
  const auto start = base::parseIntText(startText);
  if (!start) throw AdRecordError(std::string(kDailyStartTimeKey) + " holds no integer");
  const std::int64_t now = QDateTime::currentMSecsSinceEpoch();
  // A missing start reads as 0, so the first call finds the window passed for any window shorter
  // than the time since the epoch.
  if (now - *start <= windowMs) return;
  config_.store().setText(key(kDailyStartTimeKey), QString::number(now));
  resetDailyAll();
  LogX::w(tag + " 每日广告价格估算 => 超出时间范围，重置每日历史估算记录。每日时间范围 : " +
          base::dartNumText(static_cast<double>(windowMs) / 1000.0) + "秒 , 上次起始时间 : " +
          QDateTime::fromMSecsSinceEpoch(*start).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")));
}

// With sv_daily or sv_t missing the gear list is empty, and an empty list is stored.
void HXAdValueCalculatorImpl::resetDailyAll() {
  config_.store().setText(key(kDailyTotalPriceKey), QStringLiteral("0"));
  auto gears = getDailyGears();
  for (auto& gear : gears) gear.submitted = false;
  config_.store().setText(key(kDailyGearsKey), QString::fromStdString(gearsToJson(gears).dump()));
}

std::vector<HXGearEntity> HXAdValueCalculatorImpl::getSingleGears() {
  const auto sv = config_.getSv();
  if (!sv) {
    LogX::w(tag + " sv 参数为空，不开启单次广告价格档位上报");
    return {};
  }
  return gearsFor(*sv, kSingleGearsKey);
}

std::vector<HXGearEntity> HXAdValueCalculatorImpl::getDailyGears() {
  const auto svDaily = config_.getSvDaily();
  if (!svDaily || !config_.getSvT()) {
    LogX::w(tag + " sv_daily 参数为空或者 sv_t 参数值无效，不开启每日广告价格档位上报");
    return {};
  }
  return gearsFor(*svDaily, kDailyGearsKey);
}

std::vector<HXGearEntity> HXAdValueCalculatorImpl::gearsFor(const Json& thresholds, const char* gearsKey) {
  std::vector<HXGearEntity> configured;
  for (const auto& threshold : thresholds) configured.push_back({threshold, false});

  const auto storedText = config_.store().getText(key(gearsKey));
  if (!storedText) return configured;
  std::vector<HXGearEntity> stored;
  try {
    const Json list = base::parseJsonOrThrow(*storedText);
    if (!list.is_array()) throw AdRecordError("stored gears are not a list");
    for (const auto& item : list) stored.push_back(HXGearEntity::fromJson(item));
  } catch (const std::exception&) {
    // Our own entry, rewritten at the next report; starting the gears afresh is what a
    // threshold change does too.
    LogX::w(tag + " " + key(gearsKey) + " unreadable, gears start afresh");
    return configured;
  }
  // Stored flags survive only when the stored thresholds match the configured ones in count, order
  // and value; any change starts every gear unsubmitted.
  return sameThresholds(stored, configured) ? stored : configured;
}

double HXAdValueCalculatorImpl::readNumber(const char* entryKey) {
  const auto text = config_.store().getText(key(entryKey));
  // A missing entry counts as 0; a present one that is not a number throws, before any of the four
  // entries is written.
  if (!text) return 0.0;
  const auto value = base::parseDoubleText(*text);
  if (!value) throw AdRecordError(std::string(entryKey) + " holds no number");
  return *value;
}

double HXAdValueCalculatorImpl::writeNumber(const char* entryKey, double value) {
  config_.store().setText(key(entryKey), base::dartNumText(value));
  return value;
}

void HXAdValueCalculatorImpl::sendValueEvents(const Json& events) {
  for (const auto& event : events) {
    QString text;
    // Each event becomes one line of name-value items, in the order the JSON object iterates its
    // keys, sent under submit_task_ plus its event name, e.g. submit_task_ad_value.
    for (const auto& [name, value] : event.items()) text += QString::fromStdString(name) + "-" + itemText(value) + " ";
    event_wrapper::sendEvent(
        AdLogEvents(QStringLiteral("submit_task_") + itemText(event.value("event", Json())), text));
  }
}

void HXAdValueCalculatorImpl::logSummary(const QString& heading, double price, double value, bool isSubmitted,
                                         const QString& submittedPart, const Json& events) {
  QString line = tag + " " + heading;
  line += QStringLiteral("本次新增价格：") + base::dartNumText(price) + " ， ";
  line += QStringLiteral("单次累计总价：") + base::dartNumText(value) + " ， ";
  line += QStringLiteral("总价格：") + base::dartNumText(totalValue) + " ， ";
  line += QStringLiteral("是否上报：") + (isSubmitted ? "true" : "false") + " ， ";
  // submittedPart appears only for a report, while the events list is always printed, as [] when
  // nothing fired.
  if (isSubmitted) line += submittedPart;
  line += QStringLiteral("上报事件：") + QString::fromStdString(events.dump());
  LogX::i(line);
}

}  // namespace platform_wrapper
