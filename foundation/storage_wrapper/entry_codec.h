#pragma once

#include <optional>

#include <QCoroTask>
#include <QString>

namespace storage_wrapper {

// How an entry's text is kept in the shared preferences file. Entries holding credentials are
// protected here before they reach the disk; without a codec every text is stored as it is.
class EntryCodec {
 public:
  virtual ~EntryCodec() = default;
  // Awaited before `key` is encoded: whatever that needs from outside this process (a key file another
  // window may be creating) is fetched here, on the event loop, so that encode never waits.
  virtual QCoro::Task<void> prepare(QString key) const;
  virtual QString encode(const QString& key, const QString& text) const = 0;
  // nullopt when the stored text cannot be turned back into the entry's text (another user's key,
  // a tampered value): the entry then reads as missing.
  virtual std::optional<QString> decode(const QString& key, const QString& stored) const = 0;
};

}  // namespace storage_wrapper
