#include "app/ps/jsx_template.h"

#include <QRegularExpression>
#include <QStringList>

Json JsxTemplate::commandValues(const Params& params) {
  Json values = params.toJson();
  values["extra_data"] = "{}";
  values["DEBUG"] = "";
  return values;
}

QString JsxTemplate::fill(QString script, const Json& values) {
  for (auto it = values.begin(); it != values.end(); ++it) {
    const QString placeholder = QStringLiteral("${") + QString::fromStdString(it.key()) + QLatin1Char('}');
    script.replace(placeholder, cdataText(valueText(it.value())));
  }
  return script;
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
