#include "foundation/base/json.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace base {

QString dartNumText(double value) {
  if (std::isnan(value)) return QStringLiteral("NaN");
  if (std::isinf(value)) return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
  if (value == 0) return std::signbit(value) ? QStringLiteral("-0.0") : QStringLiteral("0.0");

  // Shortest round-trip digits in scientific form, then laid out the way JavaScript and Dart do.
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  std::string sci(buf, res.ptr);
  bool negative = sci.front() == '-';
  if (negative) sci.erase(0, 1);
  auto ePos = sci.find('e');
  std::string mantissa = sci.substr(0, ePos);
  int exponent = std::stoi(sci.substr(ePos + 1));
  std::string digits;
  for (char c : mantissa)
    if (c != '.') digits += c;
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

  const int k = static_cast<int>(digits.size());
  const int n = exponent + 1;  // position of the decimal point relative to the digits
  std::string out;
  if (k <= n && n <= 21) {
    out = digits + std::string(n - k, '0') + ".0";
  } else if (0 < n && n <= 21) {
    out = digits.substr(0, n) + "." + digits.substr(n);
  } else if (-6 < n && n <= 0) {
    out = "0." + std::string(-n, '0') + digits;
  } else {
    out = digits.substr(0, 1);
    if (k > 1) out += "." + digits.substr(1);
    out += "e";
    out += (n - 1 >= 0) ? "+" : "-";
    out += std::to_string(std::abs(n - 1));
  }
  if (negative) out.insert(out.begin(), '-');
  return QString::fromStdString(out);
}

QString dartNumText(std::int64_t value) { return QString::number(value); }

QString dartNumText(const Json& value) {
  if (value.is_number_integer()) {
    if (value.is_number_unsigned()) return QString::number(value.get<std::uint64_t>());
    return dartNumText(value.get<std::int64_t>());
  }
  if (value.is_number_float()) return dartNumText(value.get<double>());
  return QString::fromStdString(value.dump());
}

std::optional<std::int64_t> parseIntText(const QString& text) {
  QString t = text.trimmed();
  if (t.isEmpty()) return std::nullopt;
  bool negative = false;
  if (t.startsWith('+') || t.startsWith('-')) {
    negative = t.startsWith('-');
    t.remove(0, 1);
  }
  int base = 10;
  if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
    base = 16;
    t.remove(0, 2);
  }
  if (t.isEmpty()) return std::nullopt;
  for (QChar c : t) {
    const char16_t u = c.unicode();
    const bool digit = u >= '0' && u <= '9';
    const bool hexLetter = (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F');
    if (!(digit || (base == 16 && hexLetter))) return std::nullopt;
  }
  bool ok = false;
  qulonglong magnitude = t.toULongLong(&ok, base);
  if (!ok) return std::nullopt;
  if (negative) {
    if (magnitude > static_cast<qulonglong>(std::numeric_limits<std::int64_t>::max()) + 1ULL) return std::nullopt;
    return static_cast<std::int64_t>(0 - magnitude);
  }
  if (magnitude > static_cast<qulonglong>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
  return static_cast<std::int64_t>(magnitude);
}

std::optional<double> parseDoubleText(const QString& text) {
  QString t = text.trimmed();
  if (t.isEmpty()) return std::nullopt;
  if (t == QLatin1String("NaN")) return std::numeric_limits<double>::quiet_NaN();
  QString unsignedPart = t;
  bool negative = false;
  if (unsignedPart.startsWith('+') || unsignedPart.startsWith('-')) {
    negative = unsignedPart.startsWith('-');
    unsignedPart.remove(0, 1);
  }
  if (unsignedPart == QLatin1String("Infinity"))
    return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
  // Only plain decimal and exponent forms: no hex floats, no "inf"/"nan" spellings.
  for (QChar c : unsignedPart) {
    const char16_t u = c.unicode();
    if (!((u >= '0' && u <= '9') || u == '.' || u == 'e' || u == 'E' || u == '+' || u == '-')) return std::nullopt;
  }
  const std::string s = t.toStdString();
  double value = 0;
  const char* begin = s.data() + (s.front() == '+' ? 1 : 0);
  auto res = std::from_chars(begin, s.data() + s.size(), value);
  if (res.ec == std::errc::result_out_of_range) {
    // Overflow reads as infinity and underflow as zero, as the product's parser does.
    bool tiny = s.find("e-") != std::string::npos || s.find("E-") != std::string::npos;
    value = tiny ? 0.0 : std::numeric_limits<double>::infinity();
    if (negative) value = -value;
    return value;
  }
  if (res.ec != std::errc() || res.ptr != s.data() + s.size()) return std::nullopt;
  return value;
}

QString toQString(const Json& value) {
  return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString();
}

Json fromQString(const QString& text) { return Json(text.toStdString()); }

}  // namespace base

namespace safe_convert {
namespace {
const Json* find(const Json& json, std::string_view key) {
  if (!json.is_object()) return nullptr;
  auto it = json.find(key);
  if (it == json.end() || it->is_null()) return nullptr;
  return &*it;
}

std::int64_t truncateToInt(double d) {
  if (std::isnan(d)) return 0;
  if (d >= 9.2233720368547758e18) return std::numeric_limits<std::int64_t>::max();
  if (d <= -9.2233720368547758e18) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(std::trunc(d));
}
}  // namespace

QString toString(const Json& v) {
  if (v.is_string()) return QString::fromStdString(v.get<std::string>());
  if (v.is_number()) return base::dartNumText(v);
  if (v.is_boolean()) return v.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
  return QString();
}

std::int64_t toInt(const Json& v) {
  if (v.is_number_unsigned()) {
    auto u = v.get<std::uint64_t>();
    return u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
               ? std::numeric_limits<std::int64_t>::max()
               : static_cast<std::int64_t>(u);
  }
  if (v.is_number_integer()) return v.get<std::int64_t>();
  if (v.is_number_float()) return truncateToInt(v.get<double>());
  if (v.is_boolean()) return v.get<bool>() ? 1 : 0;
  if (v.is_string()) {
    const QString text = QString::fromStdString(v.get<std::string>());
    if (auto i = base::parseIntText(text)) return *i;
    if (auto d = base::parseDoubleText(text); d && std::isfinite(*d)) return truncateToInt(*d);
    return 0;
  }
  return 0;
}

double toDouble(const Json& v) {
  if (v.is_number()) return v.get<double>();
  if (v.is_boolean()) return v.get<bool>() ? 1.0 : 0.0;
  if (v.is_string()) return base::parseDoubleText(QString::fromStdString(v.get<std::string>())).value_or(0.0);
  return 0.0;
}

bool toBool(const Json& v) {
  if (v.is_boolean()) return v.get<bool>();
  if (v.is_number_integer()) return v.get<std::int64_t>() != 0;
  if (v.is_number_float()) return v.get<double>() != 0.0;
  if (v.is_string()) {
    const QString text = QString::fromStdString(v.get<std::string>());
    return text == QLatin1String("1") || text.toLower() == QLatin1String("true");
  }
  return false;
}

QString asString(const Json& json, std::string_view key) {
  const Json* v = find(json, key);
  return v ? toString(*v) : QString();
}

std::int64_t asInt(const Json& json, std::string_view key) {
  const Json* v = find(json, key);
  return v ? toInt(*v) : 0;
}

double asDouble(const Json& json, std::string_view key) {
  const Json* v = find(json, key);
  return v ? toDouble(*v) : 0.0;
}

bool asBool(const Json& json, std::string_view key) {
  const Json* v = find(json, key);
  return v ? toBool(*v) : false;
}

Json asList(const Json& json, std::string_view key) {
  const Json* v = find(json, key);
  return (v && v->is_array()) ? *v : Json::array();
}

Json asMap(const Json& json, std::string_view key) {
  const Json* v = find(json, key);
  return (v && v->is_object()) ? *v : Json::object();
}

}  // namespace safe_convert
