#include "app/global/build_config.h"

#include <stdexcept>

#include <QByteArray>
#include <QFile>

#include "app/global/build_defaults.h"
#include "foundation/base/json_limits.h"

namespace {
BuildConfig& storage() {
  static BuildConfig config = BuildConfig::load();
  return config;
}

template <class T>
void take(const Json& o, const char* key, T& field) {
  if (!o.contains(key)) return;
  const Json& v = o.at(key);
  if constexpr (std::is_same_v<T, QString>) {
    if (v.is_string()) field = QString::fromStdString(v.get<std::string>());
  } else if constexpr (std::is_same_v<T, bool>) {
    if (v.is_boolean()) field = v.get<bool>();
  } else if constexpr (std::is_same_v<T, int>) {
    if (v.is_number_integer()) field = v.get<int>();
  } else {
    if (v.is_number()) field = v.get<double>();
  }
}
}  // namespace

const BuildConfig& BuildConfig::get() { return storage(); }

BuildConfig& BuildConfig::mutableForTests() { return storage(); }

BuildConfig BuildConfig::load() {
  using namespace build_defaults;
  BuildConfig c;
  c.isReleaseMode = kIsReleaseMode;
  c.testService = kTestService;
  c.testLoginEmail = QString::fromUtf8(kTestLoginEmail);
  c.testLoginPassword = QString::fromUtf8(kTestLoginPassword);
  c.appVersion = kAppVersion;
  c.appVersionName = QString::fromUtf8(kAppVersionName);
  c.consoleSwitch = kConsoleSwitch;
  c.jsxVersion = kJsxVersion;
  c.jsxSigningPublicKey = QString::fromUtf8(kJsxSigningPublicKey);
  c.mainAlwaysOnTop = kMainAlwaysOnTop;
  c.toolAlwaysOnTop = kToolAlwaysOnTop;
  c.jsxHost = QString::fromUtf8(kJsxHost);
  c.jsxPort = kJsxPort;
  c.psEventHost = QString::fromUtf8(kPsEventHost);
  c.psEventPort = kPsEventPort;
  c.mainDesignFactor = kMainDesignFactor;
  c.toolDesignFactor = kToolDesignFactor;
  c.designScreenWidth = kDesignScreenWidth;
  c.designScreenHeight = kDesignScreenHeight;
  c.debugWindowName = QString::fromUtf8(kDebugWindowName);
  c.storeKeyText = QString::fromUtf8(kStoreKeyText);
  c.showSettingsSwitchRow = kShowSettingsSwitchRow;
  c.listItemAnimationMs = kListItemAnimationMs;
  c.styleImageBase = QString::fromUtf8(kStyleImageBase);
  c.helpDocUrl = QString::fromUtf8(kHelpDocUrl);
  c.domainReleaseB64 = QString::fromUtf8(kDomainReleaseB64);
  c.domainDebugB64 = QString::fromUtf8(kDomainDebugB64);
  c.webUrlReleaseB64 = QString::fromUtf8(kWebUrlReleaseB64);
  c.webUrlTestB64 = QString::fromUtf8(kWebUrlTestB64);
  c.aliLogHostB64 = QString::fromUtf8(kAliLogHostB64);

  const QString path = qEnvironmentVariable("LUMETRA_CONFIG_OVERRIDES");
  if (!c.isReleaseMode && !path.isEmpty()) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
      throw std::runtime_error("cannot read the config overrides file " + path.toStdString());
    const Json overrides = base::parseJsonOrDiscarded(file.readAll());
    if (!overrides.is_object())
      throw std::runtime_error("the config overrides file " + path.toStdString() + " is not a JSON object");
    c.applyOverrides(overrides);
  }
  return c;
}

void BuildConfig::applyOverrides(const Json& o) {
  take(o, "testService", testService);
  take(o, "testLoginEmail", testLoginEmail);
  take(o, "testLoginPassword", testLoginPassword);
  take(o, "appVersion", appVersion);
  take(o, "appVersionName", appVersionName);
  take(o, "consoleSwitch", consoleSwitch);
  take(o, "jsxVersion", jsxVersion);
  take(o, "jsxSigningPublicKey", jsxSigningPublicKey);
  take(o, "mainAlwaysOnTop", mainAlwaysOnTop);
  take(o, "toolAlwaysOnTop", toolAlwaysOnTop);
  take(o, "jsxHost", jsxHost);
  take(o, "jsxPort", jsxPort);
  take(o, "psEventHost", psEventHost);
  take(o, "psEventPort", psEventPort);
  take(o, "debugWindowName", debugWindowName);
  take(o, "styleImageBase", styleImageBase);
  take(o, "helpDocUrl", helpDocUrl);
  // Hosts arrive in plain text in an overrides file and are kept encoded like the built-in ones.
  auto takeHost = [&o](const char* key, QString& encoded) {
    if (o.contains(key) && o.at(key).is_string())
      encoded = QString::fromLatin1(QByteArray::fromStdString(o.at(key).get<std::string>()).toBase64());
  };
  takeHost("domainRelease", domainReleaseB64);
  takeHost("domainDebug", domainDebugB64);
  takeHost("webUrl", webUrlReleaseB64);
  takeHost("webUrl", webUrlTestB64);
  takeHost("aliLogHost", aliLogHostB64);
  for (auto it = o.begin(); it != o.end(); ++it) extra[it.key()] = it.value();
}

QString decodeHostText(const QString& base64) {
  const QByteArray bytes = QByteArray::fromBase64(base64.toLatin1());
  QString out;
  out.reserve(bytes.size());
  for (char b : bytes) out.append(QChar(static_cast<unsigned char>(b)));
  return out;
}
