#pragma once

#include <functional>

#include <QCoroTask>
#include <QString>

#include "foundation/base/json.h"
#include "foundation/extensions_wrapper/i_data_operation.h"

// A JSON store that several windows write. Each window holds its own copy, so a change is
// written as a change: under the file's lock the file is read again, the change is applied to
// what it holds now and the result is written. Another window's entries are never put back to an
// older state, and a file that cannot be read is never replaced.
class SharedJsonStore : public extensions_wrapper::IDataOperation {
 public:
  enum class ReadStatus { missing, ok, damaged };
  struct FileRead {
    ReadStatus status = ReadStatus::missing;
    Json json;  // the file's object when ok
    QString error;
  };

  static constexpr int kLockTimeoutMs = 5000;

  // Reads the file now, without the lock. An empty file counts as missing.
  FileRead readFile() const;

  void setLockTimeoutMs(int ms) { lockTimeoutMs_ = ms; }

 protected:
  // Applies `change` to this window's content, then commits it to the file as above. Answers
  // whether the file was written; a failure is logged and this window keeps its change.
  QCoro::Task<bool> commitChange(std::function<void()> change);

  Json mergeBeforeSave(Json content) override;

 private:
  std::function<void()> pending_;
  int lockTimeoutMs_ = kLockTimeoutMs;
};
