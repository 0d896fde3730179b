#include "testing/fake_ps_plugin/jsx_placement.h"

#include <cmath>

#include <QJSEngine>
#include <QJSValue>
#include <QJSValueList>

#include "testing/fake_ps_plugin/jsx_engine.h"

namespace fake_ps_plugin {
namespace {

std::optional<QRect> failed(QString* error, const QString& why) {
  if (error) *error = why;
  return std::nullopt;
}

}  // namespace

std::optional<QRect> scriptPlacement(const Json& config, QString* error) {
  if (error) error->clear();
  QJSEngine engine;
  QString loadError;
  if (!loadProductScripts(engine, &loadError)) return failed(error, loadError);
  QJSValue global = engine.globalObject();
  const QJSValue record = global.property(QStringLiteral("JSON"))
                              .property(QStringLiteral("parse"))
                              .call(QJSValueList{QString::fromStdString(config.dump())});
  if (record.isError()) return failed(error, record.toString());
  const QJSValue rect = global.property(QStringLiteral("lumetraPlacement")).call(QJSValueList{record});
  if (rect.isError()) return failed(error, QStringLiteral("lumetraPlacement: ") + rect.toString());
  if (!rect.isObject()) return std::nullopt;
  const double left = rect.property(QStringLiteral("left")).toNumber();
  const double top = rect.property(QStringLiteral("top")).toNumber();
  const double width = rect.property(QStringLiteral("width")).toNumber();
  const double height = rect.property(QStringLiteral("height")).toNumber();
  for (const double value : {left, top, width, height}) {
    // Photoshop would be handed these as pixel counts; ours are ints.
    if (!std::isfinite(value) || std::abs(value) > 1e9) {
      return failed(error, QStringLiteral("lumetraPlacement answered no rectangle"));
    }
  }
  return QRect(qRound(left), qRound(top), qRound(width), qRound(height));
}

}  // namespace fake_ps_plugin
