#pragma once

#include <optional>
#include <stdexcept>

#include <QString>

#include "foundation/base/json.h"

namespace platform_wrapper {

// A native ad record that cannot be read: not JSON, not an object, or a field of the wrong kind.
class AdRecordError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Rounds to two decimals the way the number would print with two fraction digits (halves away from zero).
double roundTwoDecimals(double value);

// The ad event inside a native ad record. Missing texts stay missing (they print as "null").
struct Data {
  Json price = 0;  // the integer 0 when missing; any other price rounded to two decimals, a real
  std::optional<QString> adTag;
  std::optional<QString> adType;
  std::optional<QString> adVendor;
  std::optional<QString> event;  // "showadsuc", "clickad" or "showadfail"
  std::optional<QString> posId;
  std::optional<QString> slot;
  std::optional<QString> platformId;

  double priceValue() const;
  static Data fromJson(const Json& json);
};

// A native ad callback: {"code", "data", "msg", "urlEncoder"}.
struct AdlogInfo {
  std::optional<QString> code;
  std::optional<Data> data;
  std::optional<QString> msg;
  bool urlEncoder = false;

  static AdlogInfo fromJson(const Json& json);
  static AdlogInfo fromJsonText(const QString& text);
};

// The native splash result: {"code", "data", "msg"}.
struct EmptyResult {
  std::optional<QString> code;
  Json data;
  std::optional<QString> msg;

  static EmptyResult fromJson(const Json& json);
  static EmptyResult fromJsonText(const QString& text);
};

}  // namespace platform_wrapper
