#include "app/ai_engine/ai_engine_paths.h"

#include "app/cloud/assets_manager.h"
#include "app/manager/usr_path.h"
#include "foundation/services_wrapper/services_factory.h"

namespace ai_engine {

QString aiEngineUsrPath() {
  if (services_factory::isRegistered<cloud::AssetsManager>()) {
    const QString path = services_factory::of<cloud::AssetsManager>().usrPath;
    if (!path.isEmpty()) return path;
  }
  return usrPath();
}

}  // namespace ai_engine
