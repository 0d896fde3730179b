/*
 * Builds storage URLs and upload keys from the Qiniu token record held by the account provider
 * service. Callers that pass `sub` read the stored login record instead of the current token.
 * Every call looks the provider up again through the services factory, so each result reflects the
 * token it holds at that moment.
 */
#include "app/cloud/url_utils.h"

#include "app/cloud/cloud_account_provider.h"
#include "app/global/build_config.h"
#include "app/platform/platform_manager.h"
#include "foundation/services_wrapper/services_factory.h"

namespace cloud {
namespace {

CloudAccountProvider& account() { return services_factory::of<CloudAccountProvider>(); }

}  // namespace

QString UrlUtils::getBaseDomain() { return safe_convert::asString(account().getQiniuToken(), "domain_base"); }

QString UrlUtils::getDomainDir() { return safe_convert::asString(account().getQiniuToken(), "domain_dir"); }

QString UrlUtils::getAIGCGenerationUrl(const QString& name) { return getBaseDomain() + name + QStringLiteral(".png"); }

QString UrlUtils::getAIGCUploadUrl(const QString& key, bool sub) {
  // Without `sub` the key is appended to domain_base exactly as given, so domain_base must end
  // with its own separator: base "B/" and key "a.png" give "B/a.png".
  if (!sub) return getBaseDomain() + key;
  const Json stored = account().storedLoginQiniuToken();
  // A stored record that is not an object, or is empty, yields an empty string rather than a bare
  // key. Callers can test for that.
  if (!stored.is_object() || stored.empty()) return QString();
  return safe_convert::asString(stored, "domain_base") + key;
}

QString UrlUtils::getTrialUrl(const QString& name, const QString& dir, bool sub) {
  QString domainDir;
  if (sub) {
    const Json stored = account().storedLoginQiniuToken();
    if (!stored.is_object() || stored.empty()) return QString();
    domainDir = safe_convert::asString(stored, "domain_dir");
  } else {
    domainDir = getDomainDir();
  }
  // testService picks the debug or release branch of the path.
  const QString buildKind = BuildConfig::get().testService ? QStringLiteral("debug") : QStringLiteral("release");
  const QString os = services_factory::of<platform::PlatformManager>().os();
  // With name "x.png", an empty dir gives "<dir>/trial/release/<os>/<uuid>/material/x.png", and
  // dir "bg" gives ".../material/bg/x.png".
  const QString folder = dir.isEmpty() ? QString() : dir + QStringLiteral("/");
  return domainDir + QStringLiteral("/trial/") + buildKind + QStringLiteral("/") + os + QStringLiteral("/") +
         account().getUUID() + QStringLiteral("/material/") + folder + name;
}

}  // namespace cloud
