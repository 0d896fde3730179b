#include "app/ps/jsx_template.h"

#include <QRegularExpression>
#include <QStringList>

Json JsxTemplate::commandValues(const Params& params) {
  Json values = params.toJson();
  values["extra_data"] = "{}";
  values["DEBUG"] = "";
  return values;
}

QString JsxTemplate::fill(const QString& script, const Json& values) {
  // One pass over the script: a value's text is never scanned again, so a value holding "${KEY}"
  // stays as written and cannot put another value (or the section's end) next to its own text.
  static const QLatin1String open("${");
  QString filled;
  filled.reserve(script.size());
  qsizetype from = 0;
  for (qsizetype at = script.indexOf(open); at >= 0; at = script.indexOf(open, from)) {
    const qsizetype close = script.indexOf(QLatin1Char('}'), at + open.size());
    if (close < 0) break;
    const std::string key = script.sliced(at + open.size(), close - at - open.size()).toStdString();
    const auto value = values.find(key);
    if (value == values.end()) {
      // Not one of ours: kept, and a placeholder starting inside it is still found.
      filled += QStringView(script).sliced(from, at + open.size() - from);
      from = at + open.size();
      continue;
    }
    filled += QStringView(script).sliced(from, at - from);
    filled += cdataText(valueText(*value));
    from = close + 1;
  }
  filled += QStringView(script).sliced(from);
  return filled;
}

QString JsxTemplate::cdataText(const QString& text) {
  QString safe = text;
  return safe.replace(QStringLiteral("]]>"), QStringLiteral("]]]]><![CDATA[>"));
}

QString JsxTemplate::valueText(const Json& value) {
  if (value.is_string()) return QString::fromStdString(value.get<std::string>());
  if (value.is_null()) return QStringLiteral("null");
  if (value.is_boolean()) return value.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
  if (value.is_number()) return base::dartNumText(value);
  if (value.is_array()) {
    QStringList items;
    for (const Json& item : value) items << valueText(item);
    return QLatin1Char('[') + items.join(QStringLiteral(", ")) + QLatin1Char(']');
  }
  return QString::fromStdString(value.dump());
}

bool JsxTemplate::isPlainCall(const QString& text) {
  static const QRegularExpression call(QStringLiteral("^[\\p{L}_$][\\p{L}0-9_$]*\\(\\)$"));
  return call.match(text.trimmed()).hasMatch();
}
