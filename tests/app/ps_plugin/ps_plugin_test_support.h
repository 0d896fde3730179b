#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

namespace ps_plugin_test {

// Calls wait for the fake's answer, never for a time; this only bounds a broken run.
inline constexpr int kWaitMs = 20000;

// The bundled script `name` ("ps.jsx", ...), as the app ships it.
QString scriptAsset(const QString& name);

// The parameter keys of the base script, in the order the app fills them.
const QStringList& paramKeys();

// The base script filled the way the app fills it: every "${key}" replaced by the value's text.
QString fillScript(QString script, const QMap<QString, QString>& values);

// The parameters of one generation writing its files into `folder` (with a closing "/").
QMap<QString, QString> generationParams(const QString& folder, const QString& tag);

}  // namespace ps_plugin_test
