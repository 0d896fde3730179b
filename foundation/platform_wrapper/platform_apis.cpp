#include "foundation/platform_wrapper/platform_apis.h"

#include "foundation/base/json.h"
#include "foundation/platform_wrapper/platform_messenger.h"

namespace platform_wrapper {

MobileApis::MobileApis(PlatformMessenger& messenger) : messenger_(messenger) {}

void MobileApis::launchSystemH5(const QString& url) {
  Json params = Json::object();
  params["url"] = url.toStdString();
  messenger_.send(QStringLiteral("launchSystemH5"), QString::fromStdString(params.dump()), [](const QString&) {});
}

}  // namespace platform_wrapper
