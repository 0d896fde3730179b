#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include <QString>
#include <nlohmann/json.hpp>

// Key order is part of our file and wire formats, so every record uses the ordered flavour.
using Json = nlohmann::ordered_json;

namespace base {

// Number text as the product has always written it: integers plainly ("12"), reals always with a
// fraction or exponent ("12.0", "0.1", "1e-7", "1e+21"), shortest round-trip digits.
QString dartNumText(double value);
QString dartNumText(std::int64_t value);
inline QString dartNumText(int value) { return dartNumText(static_cast<std::int64_t>(value)); }
// Integers as integers, reals as reals; any other JSON value is its compact JSON text.
QString dartNumText(const Json& value);

// Number parsing with the product's rules: surrounding whitespace ignored, an optional sign,
// integers in decimal or 0x hex; reals in decimal or exponent form, "NaN" and "Infinity".
std::optional<std::int64_t> parseIntText(const QString& text);
std::optional<double> parseDoubleText(const QString& text);

QString toQString(const Json& value);  // a JSON string's text; "" for anything else
Json fromQString(const QString& text);

}  // namespace base

// Tolerant readers of decoded JSON maps: a missing map or key, null or an unconvertible value
// gives the type's empty value; numbers, booleans and texts convert into one another.
namespace safe_convert {
QString asString(const Json& json, std::string_view key);
std::int64_t asInt(const Json& json, std::string_view key);
double asDouble(const Json& json, std::string_view key);
bool asBool(const Json& json, std::string_view key);
Json asList(const Json& json, std::string_view key);
Json asMap(const Json& json, std::string_view key);

// The same conversions on a value already taken out of its map.
QString toString(const Json& value);
std::int64_t toInt(const Json& value);
double toDouble(const Json& value);
bool toBool(const Json& value);
}  // namespace safe_convert
