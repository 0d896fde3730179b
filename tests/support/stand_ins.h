#pragma once

#include <functional>
#include <memory>

#include <QByteArray>
#include <QColor>
#include <QSize>
#include <QString>
#include <QStringList>

#include "app/ai_engine/ai_engine_item_entity.h"
#include "app/manager/ali_log.h"
#include "app/widgets/ui_services/overlay_host.h"
#include "testing/fake_log_service/fake_log_service.h"
#include "testing/fake_ps_plugin/fake_jsx_plugin.h"
#include "tests/app/grpc/grpc_test_support.h"

// The pieces of a window's stand-in world that the window fixtures share: each works in the window
// scope that is current when it is called.
namespace window_test {

// Bounds a broken run only; the tests wait for what they expect, never for a time.
inline constexpr int kWaitMs = 30000;

// Runs the event loop until `done` holds; false when the wait ran out first.
bool waitUntil(const std::function<bool()>& done, int waitMs = kWaitMs);
// Lets queued work run: bus deliveries, a bloc's events, socket traffic.
void settle();

// A PNG file's bytes of one colour.
QByteArray pngBytes(QColor colour, QSize size = {48, 48});

// The machine the usage log describes: a fixed Windows 10, so the events carry known device fields.
class FixedWindowsDevice : public DeviceInfoSource {
 public:
  OsKind os() const override { return OsKind::windows; }
  WindowsDeviceInfo windowsInfo() const override { return {10, "2009", "00330-80000-00000-AA123"}; }
  MacDeviceInfo macInfo() const override { return {}; }
};

// Starts the usage-log endpoint, points the build settings at it and registers the window's usage log
// (a fixed clock and device), its app fields read.
void startUsageLog(fake_log_service::FakeLogService& endpoint);
// The events that reached the endpoint, as "e|ev".
QStringList usageAt(const fake_log_service::FakeLogService& endpoint);
// The usage events the main window received from tool windows, as event, separator, value.
QStringList usageAt(const grpc_test::RecordingProvider& mainWindow, QChar separator);

// Starts the Photoshop plug-in stand-in and registers the window's JSX and Photoshop clients against
// it, logged in with JSX version 20 and polling fast; false when the stand-in did not start.
[[nodiscard]] bool connectPlugin(fake_ps_plugin::FakeJsxPlugin& plugin, int callbackDeadlineMs);

// The settings file of a Stable Diffusion engine, aimed at `url`; false when it could not be written.
[[nodiscard]] bool writeWebUiSettings(const QString& path, const QString& url);
// A Stable Diffusion engine entry `id` at `url`, its settings file written in the user folder, added
// to the window's engine list as the current one.
ai_engine::AIEngineItemEntity addWebUiEngine(const QString& usrFolder, const QString& id, const QString& url);

// The text of the toast on show over the window; "" when none is.
QString shownToast(const OverlayHost& overlay);
void hideToast(const OverlayHost& overlay);

}  // namespace window_test
