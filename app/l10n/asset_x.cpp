/*
 * Maps logical asset paths to files under a per-window root and reads them, raising AssetError
 * when a file cannot be opened or is not JSON.
 */
#include "app/l10n/asset_x.h"

#include <QFile>

#include "foundation/base/json_limits.h"
#include "foundation/base/window_scope.h"

namespace l10n {
namespace {
struct AssetRoot {
  // The Qt resource root; with it, the location of "assets/json/x.json" is ":/assets/json/x.json".
  QString root = QStringLiteral(":/");
};

AssetRoot& assetRoot() { return base::WindowScope::current().slot<AssetRoot>(); }
}  // namespace

QString AssetX::jsonPath(const QString& name) { return QStringLiteral("assets/json/") + name; }

QString AssetX::imagePath(const QString& name, const std::optional<QString>& lang) {
  // Without a language the image sits directly under assets/image/; with "en", "a.png" becomes
  // "assets/image/en/a.png".
  if (!lang) return QStringLiteral("assets/image/") + name;
  return QStringLiteral("assets/image/") + *lang + QLatin1Char('/') + name;
}

QString AssetX::location(const QString& assetPath) { return assetRoot().root + assetPath; }

QByteArray AssetX::read(const QString& assetPath) {
  QFile file(location(assetPath));
  if (!file.open(QIODevice::ReadOnly)) {
    throw AssetError(QStringLiteral("asset %1 cannot be read: %2").arg(assetPath, file.errorString()));
  }
  return file.readAll();
}

Json AssetX::readJson(const QString& assetPath) {
  const QByteArray bytes = read(assetPath);
  try {
    return base::parseJsonOrThrow(bytes);
  } catch (const base::JsonTextError& e) {
    throw AssetError(QStringLiteral("asset %1 is not JSON: %2").arg(assetPath, QString::fromUtf8(e.what())));
  }
}

QString AssetX::root() { return assetRoot().root; }

void AssetX::setRoot(const QString& root) {
  // A trailing slash is added so that plain concatenation works: "/tmp/a" becomes "/tmp/a/". An
  // empty root stays empty, which leaves asset paths relative to the working directory.
  assetRoot().root = root.isEmpty() || root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/');
}

}  // namespace l10n
