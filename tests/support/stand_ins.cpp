/*
 * Shared helpers for the window fixtures: event-loop waits, an in-memory PNG, wiring a usage log
 * to the fake log endpoint and reading its events back, connecting the JSX and PS clients to the
 * fake plug-in, writing and adding a Stable Diffusion engine, and reading or hiding the overlay's
 * toast. The helpers that register clients or services act on the window scope current at the
 * call, so a fixture makes the right scope current before calling them.
 */
#include "tests/support/stand_ins.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QImage>

#include "app/ai_engine/ai_engine_manager.h"
#include "app/ai_engine/sd/stable_diffusion_global_cfg.h"
#include "app/ai_engine/stable_diffusion_conn_cfg.h"
#include "app/grpc/grpc_channel.h"
#include "app/grpc/jsx_client.h"
#include "app/ps/ps_client.h"
#include "app/widgets/ui_services/toast_view.h"
#include "foundation/base/async.h"
#include "foundation/services_wrapper/services_factory.h"

namespace window_test {

// The result is what base::processEventsUntil reports: true once `done` held, false when waitMs
// ran out first.
bool waitUntil(const std::function<bool()>& done, int waitMs) { return base::processEventsUntil(done, waitMs); }

void settle() {
  // Five passes rather than one: work posted during one pass runs in the next, so chained
  // deliveries get several rounds.
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

QByteArray pngBytes(QColor colour, QSize size) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(colour);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  // The image is encoded into `bytes` through the buffer; no file is touched.
  image.save(&buffer, "PNG");
  return bytes;
}

void startUsageLog(fake_log_service::FakeLogService& endpoint) {
  endpoint.start();
  endpoint.pointBuildConfigHere();
  // The clock lambda always returns the same second, so every event carries the same timestamp
  // across runs.
  auto usage = std::make_shared<AliLog>(
      std::make_shared<FixedWindowsDevice>(), [] { return std::int64_t(1700000000); }, 24 * 3600 * 1000);
  // UpdateAppInfo finishes before registration, so the registered log already has its app fields
  // read.
  base::runToCompletion(usage->UpdateAppInfo(), kWaitMs);
  services_factory::registerInstance<AliLog>(usage);
}

QStringList usageAt(const fake_log_service::FakeLogService& endpoint) {
  QStringList events;
  // An event with "e" = "click" and "ev" = "open" becomes "click|open".
  for (const auto& event : endpoint.events()) events << event.value("e") + QLatin1Char('|') + event.value("ev");
  return events;
}

QStringList usageAt(const grpc_test::RecordingProvider& mainWindow, QChar separator) {
  QStringList events;
  // An absent value leaves nothing after the separator: event "x" with ':' gives "x:".
  for (const auto& log : mainWindow.aliLogs) events << log.event + separator + log.value.value_or(QString());
  return events;
}

bool connectPlugin(fake_ps_plugin::FakeJsxPlugin& plugin, int callbackDeadlineMs) {
  if (!plugin.start()) return false;
  ps_link::RegisterJsxClient(ps_link::NewGrpcChannel(grpc_test::kLoopback, plugin.port()));
  BaseInfo login;
  login.version_jsx = 20;
  // The login source always returns the same BaseInfo, and the second callback always returns an
  // empty string.
  RegisterPSClient(PsLoginSource{[login] { return login; }, [] { return QString(); }},
                   PSClientTimings{.pollIntervalMs = 20, .callbackDeadlineMs = callbackDeadlineMs});
  return true;
}

bool writeWebUiSettings(const QString& path, const QString& url) {
  ai_engine::StableDiffusionGlobalCfg cfg = ai_engine::StableDiffusionGlobalCfg::defCfg();
  cfg.stable_diffusion.host = url;
  QFile file(path);
  // Truncate replaces any earlier settings file instead of appending to it.
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  // Only a write error (-1) fails; a short write still counts as written.
  return file.write(QByteArray::fromStdString(cfg.toJson().dump())) >= 0;
}

ai_engine::AIEngineItemEntity addWebUiEngine(const QString& usrFolder, const QString& id, const QString& url) {
  auto entry = ai_engine::AIEngineItemEntity::newDefEntity(
      true, QString::fromLatin1(ai_engine::AIEngineItemEntity::kEngineStableDiffusion), id);
  entry.stableDiffusionCfg = ai_engine::StableDiffusionConnCfg::defCfg(url);
  // For id "a" the file is usrFolder + "/stable_diffusion_a.json"; a failed write is recorded but
  // the entry is still added.
  EXPECT_TRUE(writeWebUiSettings(usrFolder + QStringLiteral("/stable_diffusion_%1.json").arg(id), url));
  // Waits for the manager's add to finish, so the entry is in the list when this returns.
  base::runToCompletion(ai_engine::AIEngineManager::instance().add(entry), kWaitMs);
  return entry;
}

QString shownToast(const OverlayHost& overlay) {
  ToastView* toast = overlay.toast();
  // No toast, or a hidden one, gives an empty string.
  return toast && toast->isVisible() ? toast->text() : QString();
}

void hideToast(const OverlayHost& overlay) {
  if (ToastView* toast = overlay.toast()) toast->hide();
}

}  // namespace window_test
