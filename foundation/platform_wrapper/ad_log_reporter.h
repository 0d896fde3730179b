#pragma once

#include <optional>

#include <QCoroTask>
#include <QString>

#include "foundation/base/async.h"
#include "foundation/platform_wrapper/adlog_info.h"

namespace platform_wrapper {

// Turns the native host's ad callbacks into usage-log lines (AdLogEvents on the bus), running the
// value calculation for every ad shown.
class AdLogReporter {
 public:
  static constexpr int kFailureReportDelayMs = 10000;

  explicit AdLogReporter(int failureReportDelayMs = kFailureReportDelayMs);
  AdLogReporter(const AdLogReporter&) = delete;
  AdLogReporter& operator=(const AdLogReporter&) = delete;

  static AdLogReporter& instance();

  // A shown or clicked ad is reported at once; a failed one is kept until a failed splash result.
  // Throws AdRecordError for a record that cannot be read.
  void showADSplashViewLogCallback(const QString& json);
  // A splash result with a code other than "1" reports the kept failure after the delay.
  void showADSplashViewCallback(const QString& json);

  const std::optional<AdlogInfo>& lastFailure() const { return lastFailure_; }
  int failureReportDelayMs() const { return failureReportDelayMs_; }

  // "BANNER" -> "banner" and so on; none for a type not in the table.
  static std::optional<QString> adTypeLabel(const std::optional<QString>& adType);

 private:
  void _reportAliLog(const AdlogInfo& info);
  QCoro::Task<void> reportFailureLater();

  std::optional<AdlogInfo> lastFailure_;
  int failureReportDelayMs_;
  base::Lifetime lifetime_;
};

}  // namespace platform_wrapper
