#include "testing/fake_ps_plugin/jsx_engine.h"

#include <QFile>
#include <QJSEngine>
#include <QJSValue>
#include <QList>
#include <QPair>
#include <QRegularExpression>

namespace fake_ps_plugin {
namespace {

const QString kBaseScript = QStringLiteral("ps.jsx");

QString bundledScript(const QString& name) {
  QFile file(QStringLiteral(":/assets/text/") + name);
  return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

struct IncludedScripts {
  QList<QPair<QString, QString>> scripts;  // name, text
  QString error;
};

// The bundle does not change while the program runs, so the scripts are read once.
const IncludedScripts& includedScripts() {
  static const IncludedScripts included = [] {
    IncludedScripts out;
    const QString base = bundledScript(kBaseScript);
    if (base.isEmpty()) {
      out.error = kBaseScript + QStringLiteral(" is not bundled");
      return out;
    }
    static const QRegularExpression include(QStringLiteral(R"re(^\s*#include\s+"([^"]+)"\s*$)re"),
                                            QRegularExpression::MultilineOption);
    for (auto it = include.globalMatch(base); it.hasNext();) {
      const QString name = it.next().captured(1);
      const QString text = bundledScript(name);
      if (text.isEmpty()) {
        out.scripts.clear();
        out.error = name + QStringLiteral(" (included by ") + kBaseScript + QStringLiteral(") is not bundled");
        return out;
      }
      out.scripts.append({name, text});
    }
    if (out.scripts.isEmpty()) out.error = kBaseScript + QStringLiteral(" includes no script");
    return out;
  }();
  return included;
}

}  // namespace

bool loadProductScripts(QJSEngine& engine, QString* error) {
  const IncludedScripts& included = includedScripts();
  if (!included.error.isEmpty()) {
    if (error) *error = included.error;
    return false;
  }
  for (const auto& [name, text] : included.scripts) {
    const QJSValue loaded = engine.evaluate(text, name);
    if (loaded.isError()) {
      if (error) *error = name + QStringLiteral(": ") + loaded.toString();
      return false;
    }
  }
  return true;
}

}  // namespace fake_ps_plugin
