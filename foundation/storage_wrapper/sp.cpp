#include "foundation/storage_wrapper/sp.h"

#include <deque>
#include <vector>

#include <QHash>
#include <QStringList>

#include "foundation/base/async.h"
#include "foundation/base/plain_text_error.h"
#include "foundation/base/window_scope.h"
#include "foundation/log_wrapper/log_x.h"
#include "foundation/storage_wrapper/preferences_file.h"

namespace storage_wrapper {

QCoro::Task<void> EntryCodec::prepare(QString) const { co_return; }

namespace {
// Another window holding the file's lock is waited for on the event loop; a write made meanwhile
// waits behind the one that is running, in steps this long.
constexpr int kQueuedWritePollMs = 10;

struct PendingWrite {
  enum class Kind { set, remove, clear };
  Kind kind = Kind::set;
  QString key;
  QString text;

  QString description() const {
    switch (kind) {
      case Kind::set:
        return QStringLiteral("set of \"%1\"").arg(key);
      case Kind::remove:
        return QStringLiteral("removal of \"%1\"").arg(key);
      case Kind::clear:
        break;
    }
    return QStringLiteral("removal of all entries");
  }
};

// The window's writes reach the file one batch at a time, in the order they were made, so two writes
// of one key land as the later one even when the first waits for another window's lock.
struct Writer {
  explicit Writer(PreferencesFile file, std::shared_ptr<const EntryCodec> codec)
      : prefs(std::move(file)), codec(std::move(codec)) {}

  PreferencesFile prefs;
  std::shared_ptr<const EntryCodec> codec;
  std::deque<PendingWrite> pending;
  bool isWriting = false;
  quint64 queued = 0;    // writes handed over so far
  quint64 finished = 0;  // of those, the ones written or given up
};

// The store's per-window state; a window is initialised once it has its writer.
struct WindowStore {
  std::shared_ptr<Writer> writer;
  QHash<QString, QString> cache;
  std::shared_ptr<const EntryCodec> codec;
  base::Lifetime lifetime;  // ends with the window, which may go while init waits for the file
};

WindowStore& windowStore() { return base::WindowScope::current().slot<WindowStore>(); }

WindowStore& initialisedStore() {
  WindowStore& store = windowStore();
  if (!store.writer) throw base::PlainTextError(std::string("not init, please call await init"));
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

// One step of a batch as it goes into the file; none when the entry cannot be encoded.
QCoro::Task<std::optional<std::function<void(Json&)>>> stepOf(std::shared_ptr<Writer> writer, PendingWrite change) {
  using Step = std::function<void(Json&)>;
  switch (change.kind) {
    case PendingWrite::Kind::clear:
      co_return Step([](Json& entries) { entries = Json::object(); });
    case PendingWrite::Kind::remove:
      co_return Step([key = change.key.toStdString()](Json& entries) { entries.erase(key); });
    case PendingWrite::Kind::set:
      break;
  }
  QString stored = change.text;
  if (writer->codec) {
    QString key = change.key;
    co_await writer->codec->prepare(std::move(key));
    try {
      stored = writer->codec->encode(change.key, change.text);
    } catch (const std::exception& e) {
      LogX::e(QStringLiteral("SP: entry \"%1\" cannot be encoded, it is kept in this window only: %2")
                  .arg(change.key, QString::fromUtf8(e.what())));
      co_return std::nullopt;
    }
  }
  co_return Step(
      [key = change.key.toStdString(), value = stored.toStdString()](Json& entries) { entries[key] = value; });
}

// Writes what is pending, batch after batch, until nothing is left.
QCoro::Task<void> drain(std::shared_ptr<Writer> writer) {
  writer->isWriting = true;
  while (!writer->pending.empty()) {
    std::deque<PendingWrite> batch;
    batch.swap(writer->pending);
    const quint64 last = writer->finished + batch.size();
    try {
      std::vector<std::function<void(Json&)>> steps;
      QStringList written;
      for (const PendingWrite& change : batch) {
        // Named, not temporaries: g++ 12 destroys temporaries of a co_await operand twice.
        std::shared_ptr<Writer> self = writer;
        PendingWrite copy = change;
        std::optional<std::function<void(Json&)>> step = co_await stepOf(std::move(self), std::move(copy));
        if (!step) continue;
        steps.push_back(std::move(*step));
        written << change.description();
      }
      if (!steps.empty()) {
        std::function<void(Json&)> applyAll = [steps = std::move(steps)](Json& entries) {
          for (const auto& step : steps) step(entries);
        };
        const PreferencesWrite outcome = co_await writer->prefs.update(std::move(applyAll));
        if (!outcome.movedAsideTo.isEmpty())
          reportMovedAside(writer->prefs.path(), outcome.damage, outcome.movedAsideTo);
        if (!outcome.isWritten) {
          for (const QString& what : written)
            LogX::e(QStringLiteral("SP: %1 is kept in this window only: %2").arg(what, outcome.error));
        }
      }
    } catch (const std::exception& e) {
      LogX::e(QStringLiteral("SP: %1 writes are kept in this window only: %2")
                  .arg(batch.size())
                  .arg(QString::fromUtf8(e.what())));
    }
    writer->finished = last;
  }
  writer->isWriting = false;
}

// Hands `change` to the window's writer and waits until it is in the file (or given up).
QCoro::Task<void> persist(std::shared_ptr<Writer> writer, PendingWrite change) {
  writer->pending.push_back(std::move(change));
  const quint64 ticket = ++writer->queued;
  while (writer->finished < ticket) {
    if (writer->isWriting) {
      co_await base::delay(kQueuedWritePollMs);
    } else {
      std::shared_ptr<Writer> self = writer;
      co_await drain(std::move(self));
    }
  }
}
}  // namespace

QCoro::Task<void> SP::init(QString key) {
  Q_UNUSED(key);
  WindowStore& store = windowStore();
  if (store.writer) co_return;
  PreferencesFile file(PreferencesFile::defaultPath());
  const base::LifetimeGuard alive = store.lifetime.guard();
  const PreferencesRead snapshot = co_await file.load();
  if (!alive || store.writer) co_return;
  if (!snapshot.movedAsideTo.isEmpty()) {
    reportMovedAside(file.path(), snapshot.error, snapshot.movedAsideTo);
  } else if (snapshot.isDamaged()) {
    LogX::e(QStringLiteral("SP: %1 %2; starting with no entries").arg(file.path(), snapshot.error));
  }
  loadEntries(store, snapshot);
  store.writer = std::make_shared<Writer>(std::move(file), store.codec);
}

void SP::setEntryCodec(std::shared_ptr<const EntryCodec> codec) {
  WindowStore& store = windowStore();
  if (store.writer) throw base::PlainTextError(std::string("SP entry codec must be set before init"));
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
  std::shared_ptr<Writer> writer = store.writer;
  PendingWrite change{PendingWrite::Kind::set, std::move(key), std::move(text)};
  co_await persist(std::move(writer), std::move(change));
}

QCoro::Task<void> SP::remove(QString key) {
  WindowStore& store = initialisedStore();
  store.cache.remove(key);
  std::shared_ptr<Writer> writer = store.writer;
  PendingWrite change{PendingWrite::Kind::remove, std::move(key), {}};
  co_await persist(std::move(writer), std::move(change));
}

QCoro::Task<void> SP::removeAll() {
  WindowStore& store = initialisedStore();
  store.cache.clear();
  std::shared_ptr<Writer> writer = store.writer;
  PendingWrite change{PendingWrite::Kind::clear, {}, {}};
  co_await persist(std::move(writer), std::move(change));
}

void SP::throwUnsupportedType(const QString& key) {
  throw UnsupportedTypeError(QStringLiteral("调用  of<SP>().get(\"%1\")  方法请传入泛型T").arg(key));
}

void SP::throwFormat(const char* what, const QString& text) {
  throw FormatError(QStringLiteral("%1: \"%2\"").arg(QString::fromLatin1(what), text));
}

}  // namespace storage_wrapper
