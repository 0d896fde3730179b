#include "foundation/storage_wrapper/sp.h"

#include <QHash>

#include "foundation/base/plain_text_error.h"
#include "foundation/base/window_scope.h"
#include "foundation/log_wrapper/log_x.h"
#include "foundation/storage_wrapper/preferences_file.h"

namespace storage_wrapper {
namespace {
// The store's per-window state; a window is initialised once it has its preferences file.
struct WindowStore {
  std::optional<PreferencesFile> prefs;
  QHash<QString, QString> cache;
  std::shared_ptr<const EntryCodec> codec;
};

WindowStore& windowStore() { return base::WindowScope::current().slot<WindowStore>(); }

WindowStore& initialisedStore() {
  WindowStore& store = windowStore();
  if (!store.prefs) throw base::PlainTextError(std::string("not init, please call await init"));
  return store;
}

void loadEntries(WindowStore& store, const PreferencesRead& snapshot) {
  for (auto it = snapshot.entries.begin(); it != snapshot.entries.end(); ++it) {
    const QString key = QString::fromStdString(it.key());
    const QString stored = QString::fromStdString(it.value().get<std::string>());
    if (!store.codec) {
      store.cache.insert(key, stored);
      continue;
    }
    std::optional<QString> text;
    try {
      text = store.codec->decode(key, stored);
    } catch (const std::exception& e) {
      LogX::e(QStringLiteral("SP: entry \"%1\" cannot be decoded: %2").arg(key, QString::fromUtf8(e.what())));
      continue;
    }
    if (text) {
      store.cache.insert(key, *text);
    } else {
      LogX::e(QStringLiteral("SP: entry \"%1\" cannot be decoded; it reads as missing").arg(key));
    }
  }
}

void reportMovedAside(const QString& path, const QString& damage, const QString& aside) {
  LogX::e(
      QStringLiteral("SP: %1 %2; it was moved to %3 and the store starts with no entries").arg(path, damage, aside));
}

void persist(const WindowStore& store, const QString& change, const std::function<void(Json&)>& apply) {
  const PreferencesWrite outcome = store.prefs->update(apply);
  if (!outcome.movedAsideTo.isEmpty()) reportMovedAside(store.prefs->path(), outcome.damage, outcome.movedAsideTo);
  if (!outcome.isWritten) LogX::e(QStringLiteral("SP: %1 is kept in this window only: %2").arg(change, outcome.error));
}
}  // namespace

QCoro::Task<void> SP::init(QString key) {
  Q_UNUSED(key);
  WindowStore& store = windowStore();
  if (store.prefs) co_return;
  PreferencesFile file(PreferencesFile::defaultPath());
  const PreferencesRead snapshot = file.load();
  if (!snapshot.movedAsideTo.isEmpty()) {
    reportMovedAside(file.path(), snapshot.error, snapshot.movedAsideTo);
  } else if (snapshot.isDamaged()) {
    LogX::e(QStringLiteral("SP: %1 %2; starting with no entries").arg(file.path(), snapshot.error));
  }
  loadEntries(store, snapshot);
  store.prefs.emplace(std::move(file));
}

void SP::setEntryCodec(std::shared_ptr<const EntryCodec> codec) {
  WindowStore& store = windowStore();
  if (store.prefs) throw base::PlainTextError(std::string("SP entry codec must be set before init"));
  store.codec = std::move(codec);
}

std::optional<QString> SP::cachedText(const QString& key) const {
  const WindowStore& store = initialisedStore();
  const auto it = store.cache.constFind(key);
  if (it == store.cache.constEnd()) return std::nullopt;
  return *it;
}

QCoro::Task<void> SP::setText(QString key, QString text) {
  WindowStore& store = initialisedStore();
  store.cache.insert(key, text);
  QString stored = text;
  if (store.codec) {
    try {
      stored = store.codec->encode(key, text);
    } catch (const std::exception& e) {
      LogX::e(QStringLiteral("SP: entry \"%1\" cannot be encoded, it is kept in this window only: %2")
                  .arg(key, QString::fromUtf8(e.what())));
      co_return;
    }
  }
  persist(store, QStringLiteral("set of \"%1\"").arg(key),
          [&](Json& entries) { entries[key.toStdString()] = stored.toStdString(); });
}

QCoro::Task<void> SP::remove(QString key) {
  WindowStore& store = initialisedStore();
  store.cache.remove(key);
  persist(store, QStringLiteral("removal of \"%1\"").arg(key),
          [&](Json& entries) { entries.erase(key.toStdString()); });
  co_return;
}

QCoro::Task<void> SP::removeAll() {
  WindowStore& store = initialisedStore();
  store.cache.clear();
  persist(store, QStringLiteral("removal of all entries"), [](Json& entries) { entries = Json::object(); });
  co_return;
}

void SP::throwUnsupportedType(const QString& key) {
  throw UnsupportedTypeError(QStringLiteral("调用  of<SP>().get(\"%1\")  方法请传入泛型T").arg(key));
}

void SP::throwFormat(const char* what, const QString& text) {
  throw FormatError(QStringLiteral("%1: \"%2\"").arg(QString::fromLatin1(what), text));
}

}  // namespace storage_wrapper
