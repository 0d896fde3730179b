/*
 * Turns native ad callbacks into usage-log lines sent as AdLogEvents on the event bus. A shown or
 * clicked ad is written at once. A failed ad is held in lastFailure_ and written only after a
 * later splash result other than "1" and the delay. The delayed task checks a lifetime guard, so
 * it does nothing if the reporter is destroyed meanwhile. A shown ad also runs the window's
 * ad-value calculation, whose values join the same line.
 */
#include "foundation/platform_wrapper/ad_log_reporter.h"

#include "foundation/base/window_scope.h"
#include "foundation/event_wrapper/event_wrapper.h"
#include "foundation/platform_wrapper/ad_config_manager.h"
#include "foundation/platform_wrapper/ad_log_events.h"

namespace platform_wrapper {
namespace {
const QString kNull = QStringLiteral("null");

QString orNull(const std::optional<QString>& text) { return text.value_or(kNull); }

void addItem(QString& line, const QString& name, const QString& value) { line += name + "-" + value + " "; }
}  // namespace

AdLogReporter::AdLogReporter(int failureReportDelayMs) : failureReportDelayMs_(failureReportDelayMs) {}

AdLogReporter& AdLogReporter::instance() { return base::WindowScope::current().slot<AdLogReporter>(); }

void AdLogReporter::showADSplashViewLogCallback(const QString& json) {
  AdlogInfo info = AdlogInfo::fromJsonText(json);
  // A record without data is dropped silently; text that cannot be parsed throws AdRecordError out
  // of fromJsonText to the caller.
  if (!info.data) return;
  const QString event = info.data->event.value_or(QString());
  if (event == QLatin1String("showadsuc") || event == QLatin1String("clickad")) {
    _reportAliLog(info);
  } else if (event == QLatin1String("showadfail")) {
    // Only the latest failure is kept. A newer one replaces it, and a success does not clear it,
    // so a later failed splash still reports it.
    lastFailure_ = std::move(info);
  }
}

void AdLogReporter::showADSplashViewCallback(const QString& json) {
  const EmptyResult result = EmptyResult::fromJsonText(json);
  // A missing code compares unequal to "1", so it counts as a failure too.
  if (result.code == QStringLiteral("1")) return;
  base::launch(reportFailureLater(), QStringLiteral("ad failure report"));
}

QCoro::Task<void> AdLogReporter::reportFailureLater() {
  const auto guard = lifetime_.guard();
  co_await base::delay(failureReportDelayMs_);
  if (!guard) co_return;
  if (lastFailure_) _reportAliLog(*lastFailure_);
}

std::optional<QString> AdLogReporter::adTypeLabel(const std::optional<QString>& adType) {
  if (!adType) return std::nullopt;
  static const std::pair<const char*, const char*> kLabels[] = {
      {"BANNER", "banner"},
      {"PRELOAD_BANNER", "banner"},
      {"RENDER_BANNER", "banner"},
      {"REWARD_VIDEO", "rv"},
      {"PRELOAD_REWARD_VIDEO", "rv"},
      {"RENDER_REWARD_VIDEO", "rv"},
      {"DIALOG_BANNER", "dialog"},
      {"PRELOAD_DIALOG", "dialog"},
      {"RENDER_DIALOG", "dialog"},
      {"OFFERWALL_BANNER", "dialog"},
      {"PRELOAD_OFFERWALL_BANNER", "dialog"},
      {"RENDER_OFFERWALL_BANNER", "dialog"},
      {"INSERT_POP", "pop"},
      {"INSERT_SCREEN", "pop"},
      {"PRELOAD_INSERT_SCREEN", "pop"},
      {"RENDER_INSERT_SCREEN", "pop"},
      {"SPLASH", "splash"},
  };
  // The scan uses an exact, case-sensitive match: "PRELOAD_DIALOG" gives "dialog", while "splash"
  // in lower case gives none and prints as null.
  for (const auto& [type, label] : kLabels) {
    if (*adType == QLatin1String(type)) return QString::fromLatin1(label);
  }
  return std::nullopt;
}

void AdLogReporter::_reportAliLog(const AdlogInfo& info) {
  if (!info.data) return;
  const Data& data = *info.data;
  QString line;
  addItem(line, QStringLiteral("adg"), orNull(data.adTag));
  addItem(line, QStringLiteral("pid"), orNull(data.adVendor));
  addItem(line, QStringLiteral("adtype"), orNull(adTypeLabel(data.adType)));
  addItem(line, QStringLiteral("adid"), orNull(data.posId));
  // The calculation runs before its values are appended, so the val-, dval- and tval- items
  // describe this ad; a click line carries none of them.
  if (data.event == QStringLiteral("showadsuc")) {
    auto& config = AdConfigManager::instance();
    config.calculatorAdValue(info);
    config.extendLogParams(info, line);
  }
  if (data.platformId && !data.platformId->isEmpty()) addItem(line, QStringLiteral("posid"), *data.platformId);
  addItem(line, QStringLiteral("slotid"), orNull(data.slot));
  if (info.msg && !info.msg->isEmpty()) {
    line += QStringLiteral("error-") + orNull(info.code) + " ";
    line += QStringLiteral("msg-") + *info.msg;
  }
  event_wrapper::sendEvent(AdLogEvents(orNull(data.event), line));
}

}  // namespace platform_wrapper
