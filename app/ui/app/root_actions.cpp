/*
 * Holds the start-up actions that several screens share; the asynchronous ones run as named
 * coroutines through `base::launch`, so each call returns at once and any result stays inside the
 * coroutine.
 */
#include "app/ui/app/root_actions.h"

#include "app/manager/ali_log.h"
#include "app/ps/ps_client.h"
#include "foundation/base/async.h"
#include "foundation/log_wrapper/log_x.h"
#include "foundation/router_wrapper/router_x.h"
#include "foundation/services_wrapper/services_factory.h"

namespace root_actions {
namespace {

// The push is awaited only so the coroutine lives until the route finishes; its result is
// discarded.
QCoro::Task<void> pushAndForget(QString route) {
  auto pushing = router_x::pushNamed(route);
  co_await std::move(pushing);
}

QCoro::Task<void> provisionScripts() {
  auto provisioning = services_factory::of<PSClient>().checkEnvAndDownload();
  // A failed check or download only logs a warning.
  const bool ready = co_await std::move(provisioning);
  if (!ready) LogX::w(QStringLiteral("Photoshop scripts not provisioned"));
}

}  // namespace

void sendAppUsage(const QString& event, const QString& value) {
  // Before the usage log is registered, events are dropped with a warning rather than queued.
  if (!services_factory::isRegistered<AliLog>()) {
    LogX::w(QStringLiteral("usage log not ready, dropped: ") + event);
    return;
  }
  services_factory::of<AliLog>().Send(event, value);
}

void pushRoute(const QString& name) { base::launch(pushAndForget(name), QStringLiteral("open ") + name); }

void startScriptProvisioning() { base::launch(provisionScripts(), QStringLiteral("Photoshop script provisioning")); }

}  // namespace root_actions
