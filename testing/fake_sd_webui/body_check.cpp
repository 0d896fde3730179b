#include "testing/fake_sd_webui/body_check.h"

#include <cmath>
#include <limits>

#include "testing/fake_sd_webui/webui_error.h"

namespace fake_sd_webui {
namespace {

std::optional<qint64> sdcheckIntFromText(const std::string& raw) {
  const QString text = QString::fromStdString(raw).trimmed().remove(QLatin1Char('_'));
  bool ok = false;
  const qint64 number = text.toLongLong(&ok, 10);
  if (!ok) return std::nullopt;
  return number;
}

std::optional<double> sdcheckFloatFromText(const std::string& raw) {
  const QString text = QString::fromStdString(raw).trimmed().toLower();
  if (text == QLatin1String("nan")) return std::numeric_limits<double>::quiet_NaN();
  if (text == QLatin1String("inf") || text == QLatin1String("+inf") || text == QLatin1String("infinity")) {
    return std::numeric_limits<double>::infinity();
  }
  if (text == QLatin1String("-inf") || text == QLatin1String("-infinity")) {
    return -std::numeric_limits<double>::infinity();
  }
  bool ok = false;
  const double number = text.toDouble(&ok);
  if (!ok) return std::nullopt;
  return number;
}

std::optional<Json> sdcheckInt(const Json& value) {
  if (value.is_boolean()) return Json(value.get<bool>() ? 1 : 0);
  if (value.is_number_integer()) return value;
  if (value.is_number_float()) {
    const double number = value.get<double>();
    // Python's int() truncates, and refuses infinities and NaN.
    if (!std::isfinite(number) || std::fabs(number) > 9.2e18) return std::nullopt;
    return Json(static_cast<qint64>(std::trunc(number)));
  }
  if (value.is_string()) {
    if (const auto number = sdcheckIntFromText(value.get<std::string>())) return Json(*number);
  }
  return std::nullopt;
}

std::optional<Json> sdcheckFloat(const Json& value) {
  if (value.is_boolean()) return Json(value.get<bool>() ? 1.0 : 0.0);
  if (value.is_number()) return Json(value.get<double>());
  if (value.is_string()) {
    if (const auto number = sdcheckFloatFromText(value.get<std::string>())) return Json(*number);
  }
  return std::nullopt;
}

std::optional<Json> sdcheckBool(const Json& value) {
  if (value.is_boolean()) return value;
  if (value.is_number()) {
    const double number = value.get<double>();
    if (number == 0) return Json(false);
    if (number == 1) return Json(true);
    return std::nullopt;
  }
  if (value.is_string()) {
    const QString text = QString::fromStdString(value.get<std::string>()).toLower();
    static const QStringList kFalse{"0", "off", "f", "false", "n", "no"};
    static const QStringList kTrue{"1", "on", "t", "true", "y", "yes"};
    if (kFalse.contains(text)) return Json(false);
    if (kTrue.contains(text)) return Json(true);
  }
  return std::nullopt;
}

std::optional<Json> sdcheckStr(const Json& value) {
  if (value.is_string()) return value;
  if (value.is_boolean()) return Json(value.get<bool>() ? "True" : "False");
  if (value.is_number()) return Json(base::dartNumText(value).toStdString());
  return std::nullopt;
}

// Limits are written as integers in the models ("ge=1"), so they print without a fraction.
Json sdcheckLimit(double limit) {
  if (limit == std::trunc(limit)) return Json(static_cast<qint64>(limit));
  return Json(limit);
}

}  // namespace

Json BodyCheck::at(const Json& loc, const Json& key) {
  Json path = loc;
  path.push_back(key);
  return path;
}

void BodyCheck::add(const Json& loc, const std::string& msg, const std::string& type, Json ctx) {
  Json entry{{"loc", loc}, {"msg", msg}, {"type", type}};
  if (!ctx.is_null()) entry["ctx"] = std::move(ctx);
  detail_.push_back(std::move(entry));
}

void BodyCheck::throwIfFailed() const {
  if (failed()) throw WebUiError::validation(detail_);
}

void BodyCheck::fields(Json& object, const std::vector<FieldRule>& rules, const Json& loc) {
  for (const auto& rule : rules) {
    const auto it = object.find(rule.name);
    if (it == object.end()) continue;
    value(*it, rule, at(loc, rule.name));
  }
}

bool BodyCheck::value(Json& value, const FieldRule& rule, const Json& loc) {
  if (value.is_null()) {
    if (rule.nullable) return true;
    add(loc, "none is not an allowed value", "type_error.none.not_allowed");
    return false;
  }
  std::optional<Json> coerced;
  switch (rule.type) {
    case FieldType::Str:
      coerced = sdcheckStr(value);
      if (!coerced) add(loc, "str type expected", "type_error.str");
      break;
    case FieldType::Int:
      coerced = sdcheckInt(value);
      if (!coerced) add(loc, "value is not a valid integer", "type_error.integer");
      break;
    case FieldType::Float:
      coerced = sdcheckFloat(value);
      if (!coerced) add(loc, "value is not a valid float", "type_error.float");
      break;
    case FieldType::Bool:
      coerced = sdcheckBool(value);
      if (!coerced) add(loc, "value could not be parsed to a boolean", "type_error.bool");
      break;
    case FieldType::Dict:
      if (value.is_object())
        coerced = value;
      else
        add(loc, "value is not a valid dict", "type_error.dict");
      break;
    case FieldType::List:
    case FieldType::StrList:
      if (!value.is_array()) {
        add(loc, "value is not a valid list", "type_error.list");
        break;
      }
      coerced = value;
      if (rule.type == FieldType::StrList) {
        for (std::size_t i = 0; i < coerced->size(); ++i) {
          if (!this->value((*coerced)[i], FieldRule{rule.name, FieldType::Str, false}, at(loc, i))) coerced.reset();
          if (!coerced) break;
        }
      }
      break;
  }
  if (!coerced) return false;
  if (coerced->is_number()) {
    const double number = coerced->get<double>();
    if (rule.ge && !(number >= *rule.ge)) {
      const Json limit = sdcheckLimit(*rule.ge);
      add(loc, "ensure this value is greater than or equal to " + base::dartNumText(limit).toStdString(),
          "value_error.number.not_ge", Json{{"limit_value", limit}});
      return false;
    }
    if (rule.le && !(number <= *rule.le)) {
      const Json limit = sdcheckLimit(*rule.le);
      add(loc, "ensure this value is less than or equal to " + base::dartNumText(limit).toStdString(),
          "value_error.number.not_le", Json{{"limit_value", limit}});
      return false;
    }
  }
  value = std::move(*coerced);
  return true;
}

bool BodyCheck::textChoice(const Json& value, const QStringList& permitted, const Json& loc) {
  if (value.is_string() && permitted.contains(QString::fromStdString(value.get<std::string>()))) return true;
  QStringList quoted;
  Json values = Json::array();
  for (const auto& choice : permitted) {
    quoted << QStringLiteral("'%1'").arg(choice);
    values.push_back(choice.toStdString());
  }
  add(loc, "value is not a valid enumeration member; permitted: " + quoted.join(QStringLiteral(", ")).toStdString(),
      "type_error.enum", Json{{"enum_values", values}});
  return false;
}

}  // namespace fake_sd_webui
