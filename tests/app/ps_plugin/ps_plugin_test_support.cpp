#include "tests/app/ps_plugin/ps_plugin_test_support.h"

#include <QFile>

namespace ps_plugin_test {

QString scriptAsset(const QString& name) {
  QFile file(QStringLiteral(":/assets/text/") + name);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(file.readAll());
}

const QStringList& paramKeys() {
  static const QStringList keys = {
      QStringLiteral("pid"),
      QStringLiteral("type"),
      QStringLiteral("include_folder"),
      QStringLiteral("callback_tag"),
      QStringLiteral("padding"),
      QStringLiteral("is_follow_size"),
      QStringLiteral("input_size"),
      QStringLiteral("amplify"),
      QStringLiteral("output_folder"),
      QStringLiteral("callback_file_name"),
      QStringLiteral("config_file_name"),
      QStringLiteral("origin_file_name"),
      QStringLiteral("mask_file_name"),
      QStringLiteral("extend_file_name"),
      QStringLiteral("extend_ori_file_name"),
      QStringLiteral("ai_file_name"),
      QStringLiteral("extra_data"),
      QStringLiteral("DEBUG"),
  };
  return keys;
}

QString fillScript(QString script, const QMap<QString, QString>& values) {
  for (const QString& key : paramKeys()) {
    if (values.contains(key)) script.replace(QStringLiteral("${%1}").arg(key), values.value(key));
  }
  return script;
}

QMap<QString, QString> generationParams(const QString& folder, const QString& tag) {
  return {
      {QStringLiteral("pid"), QStringLiteral("1700000000000")},
      {QStringLiteral("type"), QStringLiteral("repaint")},
      {QStringLiteral("include_folder"), QStringLiteral("/tmp/files/bin20_debug/")},
      {QStringLiteral("callback_tag"), tag},
      {QStringLiteral("padding"), QStringLiteral("20.0")},
      {QStringLiteral("is_follow_size"), QStringLiteral("1")},
      {QStringLiteral("input_size"), QStringLiteral("[512.0, 512.0]")},
      {QStringLiteral("amplify"), QStringLiteral("2")},
      {QStringLiteral("output_folder"), folder},
      {QStringLiteral("callback_file_name"), QStringLiteral("runCallback.json")},
      {QStringLiteral("config_file_name"), QStringLiteral("config.json")},
      {QStringLiteral("origin_file_name"), QStringLiteral("ori.png")},
      {QStringLiteral("mask_file_name"), QStringLiteral("mask.jpg")},
      {QStringLiteral("extend_file_name"), QStringLiteral("extend.jpg")},
      {QStringLiteral("extend_ori_file_name"), QStringLiteral("extend_ori.png")},
      {QStringLiteral("ai_file_name"), QStringLiteral("ai.png")},
      {QStringLiteral("extra_data"), QStringLiteral("{}")},
      {QStringLiteral("DEBUG"), QString()},
  };
}

}  // namespace ps_plugin_test
