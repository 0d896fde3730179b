#include "app/manager/art_style_manager.h"

#include <algorithm>

#include <exception>

#include <QFileInfo>
#include <QUrl>

#include "app/event/global_events.h"
#include "app/global/build_config.h"
#include "app/manager/store_usage_log.h"
#include "app/manager/usr_path.h"
#include "app/net/index_apis.h"
#include "foundation/base/window_scope.h"
#include "foundation/log_wrapper/log_x.h"

QString artFusionModuleName(ArtFusionModel model) {
  switch (model) {
    case ArtFusionModel::Canny:
      return QStringLiteral("canny");
    case ArtFusionModel::SoftEdge:
      return QStringLiteral("softedge_pidinet");
    case ArtFusionModel::Depth:
      return QStringLiteral("depth");
  }
  return QString();
}

ArtStyleManager::ArtStyleManager() { setPath(usrPath() + QStringLiteral("/mix_history.json")); }

ArtStyleManager& ArtStyleManager::instance() { return base::WindowScope::current().slot<ArtStyleManager>(); }

QList<ImageListItem> ArtStyleManager::getHistoryList() {
  const auto withUnsaved = [this](QList<ImageListItem> saved) {
    for (auto it = unsavedHistory.crbegin(); it != unsavedHistory.crend(); ++it) {
      const QString& pid = it->pid;
      if (std::none_of(saved.cbegin(), saved.cend(), [&](const ImageListItem& r) { return r.pid == pid; }))
        saved.prepend(*it);
    }
    return saved;
  };
  // Taken before the read: a write that lands between the two makes the next look parse again.
  const QFileInfo info(path());
  const qint64 size = info.size();
  const qint64 modifiedMs = info.lastModified().toMSecsSinceEpoch();
  if (parsed_ && info.exists() && parsed_->path == path() && parsed_->size == size &&
      parsed_->modifiedMs == modifiedMs) {
    history = parsed_->history;
    return withUnsaved(history.list);
  }
  parsed_.reset();
  const FileRead read = readFile();
  if (read.status != ReadStatus::ok) return withUnsaved({});
  try {
    history = GenerateHistory::fromJson(read.json);
  } catch (const std::exception& e) {
    LogX::w(QStringLiteral("mix_history.json 无法读取：") + QString::fromUtf8(e.what()));
    return withUnsaved({});
  }
  parsed_ = ParsedHistory{path(), size, modifiedMs, history};
  return withUnsaved(history.list);
}

QCoro::Task<bool> ArtStyleManager::insertHistory(ImageListItem item) {
  std::function<void()> change = [this, item] {
    if (history.list.size() >= kMaxHistory) history.list.removeLast();
    history.list.prepend(item);
  };
  co_return co_await commitChange(change);
}

QCoro::Task<bool> ArtStyleManager::deleteHistoryItem(ImageListItem item) {
  const bool wasUnsaved = unsavedHistory.removeIf([&](const ImageListItem& r) { return r.pid == item.pid; }) > 0;
  if (history.indexOfPid(item.pid) < 0) co_return wasUnsaved;
  history.removePid(item.pid);
  StoreUsageLog::send(QStringLiteral("del_pic"), QStringLiteral("success"));
  const QString pid = item.pid;
  std::function<void()> change = [this, pid] { history.removePid(pid); };
  co_return co_await commitChange(change);
}

QString ArtStyleManager::stylePictureUrl(const PicItem& item) {
  return stylePictureUrl(item.img.value_or(QString()), item.res_version);
}

namespace {
bool isWebAddress(const QString& img) {
  return img.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
         img.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

// A style's picture comes from the style host alone: a name from the service must not make a window
// fetch from (and so reveal itself to, or be fed by) any other host.
bool isOnStyleHost(const QString& address) {
  const QUrl url(address, QUrl::StrictMode);
  const QUrl base(BuildConfig::get().styleImageBase, QUrl::StrictMode);
  if (!url.isValid() || !base.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty()) return false;
  const QString scheme = url.scheme().toLower();
  const QString baseScheme = base.scheme().toLower();
  const auto portOf = [](const QUrl& u, const QString& s) { return u.port(s == QLatin1String("https") ? 443 : 80); };
  return (scheme == baseScheme || scheme == QLatin1String("https")) &&
         url.host().compare(base.host(), Qt::CaseInsensitive) == 0 && portOf(url, scheme) == portOf(base, baseScheme);
}
}  // namespace

QString ArtStyleManager::stylePictureUrl(const QString& img, const std::optional<std::int64_t>& resVersion) {
  if (isWebAddress(img)) return isOnStyleHost(img) ? img : QString();
  // A server name is a name inside the style folder, never a way out of it or onto a drive.
  if (img.contains(QLatin1Char('\\')) || img.contains(QLatin1Char(':')) || img.contains(QLatin1String(".."))) {
    return QString();
  }
  const QString version = resVersion ? QString::number(*resVersion) : QStringLiteral("null");
  return BuildConfig::get().styleImageBase + QStringLiteral("/lumetra/mix_style/") +
         QString::fromLatin1(QUrl::toPercentEncoding(img, "/")) + QStringLiteral("?v=") + version;
}

namespace {
StyleList noStyles() { return std::make_shared<const std::vector<PicItem>>(); }
}  // namespace

QCoro::Task<StyleList> ArtStyleManager::initPanelList(std::vector<MixType> types) {
  // A category without an id cannot be asked for; the panel then shows an empty list.
  if (types.empty() || !types.front().id) co_return noStyles();
  const std::int64_t id = *types.front().id;
  BaseResponse<MixStyle> response = co_await IndexApis::getMixStyleList(id);
  if (!response.isDataOK()) co_return noStyles();
  const SharedMixStyle styles = std::make_shared<const MixStyle>(std::move(*response.data));
  styleLists[QString::number(id)] = styles;
  if (!styles->list.empty()) {
    SetInitPic event;
    event.url = stylePictureUrl(styles->list.front());
    event.picItem = styles->list.front();
    event_wrapper::sendEvent(event);
  }
  co_return StyleList(styles, &styles->list);
}

QCoro::Task<SharedMixStyle> ArtStyleManager::getMixStyleList(std::int64_t id) {
  const QString key = QString::number(id);
  if (const auto cached = styleLists.find(key); cached != styleLists.end()) co_return SharedMixStyle(cached->second);
  BaseResponse<MixStyle> response = co_await IndexApis::getMixStyleList(id);
  if (!response.isDataOK()) co_return std::make_shared<const MixStyle>();
  const SharedMixStyle styles = std::make_shared<const MixStyle>(std::move(*response.data));
  styleLists[key] = styles;
  co_return SharedMixStyle(styles);
}
