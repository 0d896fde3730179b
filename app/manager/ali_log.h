#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include <QCoroTask>
#include <QList>
#include <QPair>
#include <QString>
#include <QTimer>

#include "app/manager/ali_log_extra_param_entity.h"
#include "app/manager/store_usage_log.h"
#include "app/plateform_adapter/os_kind.h"
#include "foundation/event_wrapper/event_wrapper.h"
#include "foundation/platform_wrapper/ad_log_events.h"

struct WindowsDeviceInfo {
  int majorVersion = 0;
  QString releaseId;
  QString productId;
};

struct MacDeviceInfo {
  QString model;
  QString osRelease;
};

// What the usage log tells about the machine. The product reads the running system; tests hand in
// a Windows or macOS machine of their own.
class DeviceInfoSource {
 public:
  virtual ~DeviceInfoSource() = default;
  virtual OsKind os() const = 0;
  // Asked only on the matching system.
  virtual WindowsDeviceInfo windowsInfo() const = 0;
  virtual MacDeviceInfo macInfo() const = 0;
};

std::shared_ptr<DeviceInfoSource> systemDeviceInfo();

// Usage events to the log service's web-tracking endpoint, one GET per event, each carrying the
// window's application, device and user parameters; and the seconds of use, counted per window.
class AliLog {
 public:
  static constexpr std::string_view kTypeName = "AliLog";
  static constexpr int kTickIntervalMs = 1000;
  // The counters are stored when the tick counter passes this, so on every 31st tick.
  static constexpr int kStoreAfterTicks = 30;
  static inline const QString kExtraParamsKey = QStringLiteral("ali_log_extra_params");
  static inline const QString kTrackPath = QStringLiteral("/logstores/log/track?APIVersion=0.6.0&");
  // The endpoint refuses a GET larger than this, and the whole event with it.
  static constexpr int kMaxUrlBytes = 16 * 1024;

  using Params = QList<QPair<QString, QString>>;
  // Seconds since the epoch.
  using Clock = std::function<std::int64_t()>;

  explicit AliLog(std::shared_ptr<DeviceInfoSource> device = systemDeviceInfo(), Clock nowSeconds = {},
                  int tickIntervalMs = kTickIntervalMs);
  ~AliLog();
  AliLog(const AliLog&) = delete;
  AliLog& operator=(const AliLog&) = delete;

  // Sets "wxscene", "v", "country", "did", "useragent", "gameid".
  QCoro::Task<void> UpdateAppInfo();
  // A parameter already present keeps its place.
  void SetParam(const QString& key, const QString& value);
  // "uid" and "ct" from the stored user, "0" each without one.
  void updateUserInfo();
  // Starts the request and returns; the answer is not looked at. An empty event sends nothing.
  void Send(const QString& e, const QString& ev = QString());
  void SendLog(const platform_wrapper::AdLogEvents& event);
  // The address of one event: the tracking base, every parameter, then "e" and "ev". Values are
  // percent-encoded so that "&", "=", "#", "+" or "%" in them cannot split or cut the event. An
  // "ev" too long for the endpoint is cut short so that the event still arrives.
  QString eventUrl(const QString& e, const QString& ev);

  // One second of use; the timer calls it.
  void tick();

  const Params& params() const { return params_; }
  const std::optional<AliLogExtraParamEntity>& extraParams() const { return extra_; }
  int tickCount() const { return tickCount_; }
  bool isTicking() const { return timer_.isActive(); }

 private:
  void initTimes();
  void setTimeParams();
  QString trackingBase();

  std::optional<QString> url_;
  Params params_;
  int tickCount_ = 0;
  QTimer timer_;
  std::optional<AliLogExtraParamEntity> extra_;
  std::shared_ptr<DeviceInfoSource> device_;
  Clock nowSeconds_;
  event_wrapper::Subscription userInfoSubscription_;
  event_wrapper::Subscription adLogSubscription_;
};

// The stores' usage events (a deleted history picture) go to this log while it lives.
StoreUsageLog::Sender aliLogSender(std::weak_ptr<AliLog> log);
