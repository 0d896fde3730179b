/*
 * Parses native ad callback JSON into AdlogInfo, Data and EmptyResult. It throws AdRecordError for
 * text that is not a JSON object, or for a field of the wrong kind. Text fields go through
 * optionalText, which keeps an absent or null field as none and turns numbers and booleans into
 * text. A non-zero price is rounded to two decimals.
 */
#include "foundation/platform_wrapper/adlog_info.h"

#include <cmath>
#include <string>

#include "foundation/base/json_limits.h"

namespace platform_wrapper {
namespace {
Json parseObject(const QString& text) {
  Json json = base::parseJsonOrDiscarded(text);
  if (json.is_discarded()) throw AdRecordError("ad record is not JSON");
  if (!json.is_object()) throw AdRecordError("ad record is not a JSON object");
  return json;
}

// Texts stay missing when absent or null; numbers and booleans are taken in their text form.
std::optional<QString> optionalText(const Json& json, const char* key) {
  auto it = json.find(key);
  if (it == json.end() || it->is_null()) return std::nullopt;
  if (it->is_string()) return QString::fromStdString(it->get<std::string>());
  if (it->is_number() || it->is_boolean()) return safe_convert::toString(*it);
  throw AdRecordError(std::string("ad record field ") + key + " is not text");
}
}  // namespace

double roundTwoDecimals(double value) {
  // NaN and infinities pass unchanged. Any other value is printed with two fraction digits and
  // read back: 0.456 prints as "0.46" and returns 0.46.
  if (!std::isfinite(value)) return value;
  return QString::number(value, 'f', 2).toDouble();
}

double Data::priceValue() const { return price.is_number() ? price.get<double>() : 0.0; }

Data Data::fromJson(const Json& json) {
  if (!json.is_object()) throw AdRecordError("ad record data is not an object");
  Data data;
  auto price = json.find("price");
  if (price != json.end() && !price->is_null()) {
    if (!price->is_number()) throw AdRecordError("ad record price is not a number");
    const double value = price->get<double>();
    // A zero price keeps its JSON value as sent, not a rounded real; priceValue treats it, a
    // missing price and a non-number price alike as 0.
    if (value != 0) {
      data.price = roundTwoDecimals(value);
    } else {
      data.price = *price;
    }
  }
  data.adTag = optionalText(json, "adTag");
  data.adType = optionalText(json, "adType");
  data.adVendor = optionalText(json, "adVendor");
  data.event = optionalText(json, "event");
  data.posId = optionalText(json, "posId");
  data.slot = optionalText(json, "slot");
  data.platformId = optionalText(json, "platformId");
  return data;
}

AdlogInfo AdlogInfo::fromJson(const Json& json) {
  if (!json.is_object()) throw AdRecordError("ad record is not a JSON object");
  AdlogInfo info;
  info.code = optionalText(json, "code");
  auto data = json.find("data");
  // Absent and null data both leave info.data empty, which the reporter then drops.
  if (data != json.end() && !data->is_null()) info.data = Data::fromJson(*data);
  info.msg = optionalText(json, "msg");
  info.urlEncoder = safe_convert::asBool(json, "urlEncoder");
  return info;
}

AdlogInfo AdlogInfo::fromJsonText(const QString& text) { return fromJson(parseObject(text)); }

EmptyResult EmptyResult::fromJson(const Json& json) {
  if (!json.is_object()) throw AdRecordError("ad result is not a JSON object");
  EmptyResult result;
  result.code = optionalText(json, "code");
  auto data = json.find("data");
  // Unlike AdlogInfo, data is kept as raw JSON, null included, and is never checked.
  if (data != json.end()) result.data = *data;
  result.msg = optionalText(json, "msg");
  return result;
}

EmptyResult EmptyResult::fromJsonText(const QString& text) { return fromJson(parseObject(text)); }

}  // namespace platform_wrapper
