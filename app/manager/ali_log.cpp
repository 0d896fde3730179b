#include "app/manager/ali_log.h"

#include <algorithm>
#include <exception>

#include <QDateTime>
#include <QOperatingSystemVersion>
#include <QSettings>
#include <QSysInfo>
#include <QUrl>

#if defined(Q_OS_MACOS)
#include <sys/sysctl.h>
#include <sys/types.h>
#endif

#include "app/event/global_events.h"
#include "app/global/build_config.h"
#include "app/manager/account_manager.h"
#include "app/net/net_x.h"
#include "foundation/base/async.h"
#include "foundation/base/json_limits.h"
#include "foundation/log_wrapper/log_x.h"
#include "foundation/services_wrapper/services_factory.h"
#include "foundation/storage_wrapper/sp.h"

namespace {

class SystemDeviceInfo : public DeviceInfoSource {
 public:
  OsKind os() const override { return currentOs(); }

  WindowsDeviceInfo windowsInfo() const override {
    WindowsDeviceInfo info;
    info.majorVersion = QOperatingSystemVersion::current().majorVersion();
#if defined(Q_OS_WIN)
    const QSettings registry(QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion"),
                             QSettings::NativeFormat);
    info.releaseId = registry.value(QStringLiteral("ReleaseId")).toString();
    info.productId = registry.value(QStringLiteral("ProductId")).toString();
#endif
    return info;
  }

  MacDeviceInfo macInfo() const override {
    MacDeviceInfo info;
    info.osRelease = QSysInfo::kernelVersion();
#if defined(Q_OS_MACOS)
    char model[256] = {};
    size_t size = sizeof(model) - 1;
    if (sysctlbyname("hw.model", model, &size, nullptr, 0) == 0) info.model = QString::fromUtf8(model);
#endif
    return info;
  }
};

std::int64_t systemSeconds() { return QDateTime::currentSecsSinceEpoch(); }

QString encoded(const QString& value) { return QString::fromLatin1(QUrl::toPercentEncoding(value)); }

// The longest start of `value`, whole characters only, whose encoding fits in `room` bytes.
QString encodedWithin(const QString& value, qsizetype room) {
  QString out;
  qsizetype used = 0;
  for (qsizetype i = 0; i < value.size();) {
    const qsizetype width = value.at(i).isHighSurrogate() && i + 1 < value.size() ? 2 : 1;
    const QString piece = encoded(value.mid(i, width));
    if (used + piece.size() > room) break;
    out += piece;
    used += piece.size();
    i += width;
  }
  return out;
}

// Awaited only so that a failure is logged; the log never looks at the answer.
QCoro::Task<void> sendQuietly(std::shared_ptr<GetRequest> request) {
  co_await NetX::send<Json>(std::move(request), NetXSendOptions{false});
}

}  // namespace

std::shared_ptr<DeviceInfoSource> systemDeviceInfo() { return std::make_shared<SystemDeviceInfo>(); }

AliLog::AliLog(std::shared_ptr<DeviceInfoSource> device, Clock nowSeconds, int tickIntervalMs)
    : device_(device ? std::move(device) : systemDeviceInfo()),
      nowSeconds_(nowSeconds ? std::move(nowSeconds) : Clock(systemSeconds)) {
  updateUserInfo();
  userInfoSubscription_ =
      event_wrapper::registerGlobalEvent<UpdateUserInfo>([this](const UpdateUserInfo&) { updateUserInfo(); });
  adLogSubscription_ = event_wrapper::registerGlobalEvent<platform_wrapper::AdLogEvents>(
      [this](const platform_wrapper::AdLogEvents& event) { SendLog(event); });
  initTimes();
  if (!timer_.isActive()) {
    QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] { tick(); });
    timer_.start(tickIntervalMs);
  }
}

AliLog::~AliLog() {
  userInfoSubscription_.cancel();
  adLogSubscription_.cancel();
}

QCoro::Task<void> AliLog::UpdateAppInfo() {
  const OsKind os = device_->os();
  QString did = QStringLiteral("0");
  QString useragent;
  if (os == OsKind::windows) {
    const WindowsDeviceInfo info = device_->windowsInfo();
    did = info.productId;
    useragent = QStringLiteral("win%1|%2").arg(info.majorVersion).arg(info.releaseId);
  } else if (os == OsKind::mac) {
    const MacDeviceInfo info = device_->macInfo();
    useragent = QStringLiteral("mac|") + info.model + QLatin1Char('|') + info.osRelease;
  }
  SetParam(QStringLiteral("wxscene"), os == OsKind::windows ? QStringLiteral("windows") : QStringLiteral("mac"));
  SetParam(QStringLiteral("v"), BuildConfig::get().appVersionName);
  SetParam(QStringLiteral("country"), QStringLiteral("CN"));
  SetParam(QStringLiteral("did"), did);
  SetParam(QStringLiteral("useragent"), useragent);
  SetParam(QStringLiteral("gameid"), QStringLiteral("ps_lumetra"));
  co_return;
}

void AliLog::SetParam(const QString& key, const QString& value) {
  for (auto& param : params_) {
    if (param.first == key) {
      param.second = value;
      return;
    }
  }
  params_.append({key, value});
}

void AliLog::updateUserInfo() {
  std::optional<LocalUserInfo> info;
  if (services_factory::isRegistered<AccountManager>()) {
    try {
      info = services_factory::of<AccountManager>().getUserInfo();
    } catch (const std::exception& e) {
      LogX::w(QStringLiteral("the usage log cannot read the stored user: ") + QString::fromUtf8(e.what()));
    }
  }
  SetParam(QStringLiteral("uid"), info && !info->uuid.isEmpty() ? info->uuid : QStringLiteral("0"));
  SetParam(QStringLiteral("ct"), info ? QString::number(info->create_time) : QStringLiteral("0"));
}

void AliLog::initTimes() {
  std::optional<QString> stored;
  if (services_factory::isRegistered<storage_wrapper::SP>()) {
    stored = services_factory::of<storage_wrapper::SP>().get<QString>(kExtraParamsKey);
  }
  if (stored) {
    try {
      extra_ = AliLogExtraParamEntity::fromJson(base::parseJsonOrThrow(*stored));
    } catch (const std::exception& e) {
      // A damaged entry must not stop the window; counting starts again and the next store repairs it.
      LogX::w(QStringLiteral("the stored usage counters cannot be read: ") + QString::fromUtf8(e.what()));
    }
  }
  if (!extra_) extra_ = AliLogExtraParamEntity{};
  setTimeParams();
}

void AliLog::setTimeParams() {
  SetParam(QStringLiteral("dt"), QString::number(extra_->firstStartTime));
  SetParam(QStringLiteral("lt"), QString::number(extra_->totalGameTime));
}

void AliLog::tick() {
  ++tickCount_;
  if (!extra_) return;
  if (extra_->firstStartTime == 0) extra_->firstStartTime = nowSeconds_();
  ++extra_->totalGameTime;
  if (tickCount_ > kStoreAfterTicks) {
    tickCount_ = 0;
    if (services_factory::isRegistered<storage_wrapper::SP>()) {
      base::launch(services_factory::of<storage_wrapper::SP>().set(kExtraParamsKey, extra_->toJson()),
                   QStringLiteral("usage counters write"));
    }
  }
  setTimeParams();
}

QString AliLog::trackingBase() {
  if (!url_) {
    const QString host = decodeHostText(BuildConfig::get().aliLogHostB64);
    // A whole base ("http://127.0.0.1:<port>", the loopback stand-in) is taken as it stands.
    const QString base = host.contains(QLatin1String("://")) ? host : QStringLiteral("https://") + host;
    url_ = base + kTrackPath;
  }
  return *url_;
}

QString AliLog::eventUrl(const QString& e, const QString& ev) {
  QString url = trackingBase();
  for (const auto& [key, value] : params_) url += key + QLatin1Char('=') + encoded(value) + QLatin1Char('&');
  url += QStringLiteral("e=") + encoded(e) + QStringLiteral("&ev=");
  const QString value = encoded(ev);
  // The encoded text is ASCII, so its length is its size in bytes.
  const qsizetype room = kMaxUrlBytes - url.toUtf8().size();
  return url + (value.size() <= room ? value : encodedWithin(ev, std::max<qsizetype>(room, 0)));
}

void AliLog::Send(const QString& e, const QString& ev) {
  if (e.isEmpty()) return;
  const QString url = eventUrl(e, ev);
  LogX::i(QStringLiteral("阿里日志：") + url);
  auto request = std::make_shared<GetRequest>();
  request->_url = url;
  request->isAbsoluteUrl = true;
  request->isLogResponse = false;
  base::launch(sendQuietly(std::move(request)), QStringLiteral("usage log event"));
}

void AliLog::SendLog(const platform_wrapper::AdLogEvents& event) {
  if (!event.event.isEmpty()) Send(event.event, event.text);
}

StoreUsageLog::Sender aliLogSender(std::weak_ptr<AliLog> log) {
  return [log = std::move(log)](const QString& event, const QString& value) {
    if (const std::shared_ptr<AliLog> alive = log.lock()) alive->Send(event, value);
  };
}
