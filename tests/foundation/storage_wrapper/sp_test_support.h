#pragma once

#include <gtest/gtest.h>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include "foundation/base/async.h"
#include "foundation/base/json.h"
#include "foundation/base/window_scope.h"
#include "foundation/log_wrapper/log_x.h"
#include "foundation/storage_wrapper/preferences_file.h"
#include "foundation/storage_wrapper/sp.h"

namespace sp_test {

inline QString storePath() { return storage_wrapper::PreferencesFile::defaultPath(); }

inline void writeStoreBytes(const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(storePath()).absolutePath());
  QFile file(storePath());
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(bytes);
}

inline void writeStoreEntries(const Json& entries) { writeStoreBytes(QByteArray::fromStdString(entries.dump())); }

inline QByteArray storeBytes() {
  QFile file(storePath());
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What the file holds now, as another window starting up would see it.
inline Json storeEntries() {
  const storage_wrapper::PreferencesRead read = storage_wrapper::PreferencesFile(storePath()).read();
  EXPECT_FALSE(read.isDamaged()) << read.error.toStdString();
  return read.entries;
}

inline void initStore() { base::runToCompletion(storage_wrapper::SP::init(QStringLiteral("k7f2q"))); }

inline void run(QCoro::Task<void>&& task) { base::runToCompletion(std::move(task)); }

inline QStringList errorLogs() {
  QStringList out;
  for (const auto& item : log_wrapper::ConsoleStorage::shared().logs())
    if (item.type == log_wrapper::LogItemType::error) out << item.message;
  return out;
}

// Every test starts without a store on disk and records the window's error log.
class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QFile::remove(storePath());
    QFile::remove(storePath() + QStringLiteral(".lock"));
    log_wrapper::ConsoleStorage::shared().enabled = true;
  }
  void TearDown() override { QFile::remove(storePath()); }

  base::WindowScope scope;
  storage_wrapper::SP sp;
};

}  // namespace sp_test
