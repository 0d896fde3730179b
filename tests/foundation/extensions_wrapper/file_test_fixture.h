/*
 * Holds the shared file-test helpers: per-test paths inside a temporary folder, raw byte reads and
 * writes that bypass the code under test, and a filter for the error lines logged to the console.
 */
#pragma once

#include <gtest/gtest.h>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include "foundation/base/window_scope.h"
#include "foundation/log_wrapper/console_storage.h"

// A fresh window and a throw-away folder per test, with the window's console recording so tests
// can read what was logged.
class FileTestFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    log_wrapper::ConsoleStorage::shared().enabled = true;
  }

  QString pathOf(const QString& name) const { return dir_.filePath(name); }

  static void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
  }

  static QByteArray readBytes(const QString& path) {
    QFile file(path);
    // A missing or unreadable file yields an empty array, so it compares equal to an empty file.
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
  }

  QStringList entriesOfDir() const {
    // Hidden entries are listed too, so a leftover dot-named temporary file would show up.
    return QDir(dir_.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
  }

  static QStringList errorLogs() {
    QStringList out;
    for (const auto& item : log_wrapper::ConsoleStorage::shared().logs())
      if (item.type == log_wrapper::LogItemType::error) out << item.message;
    return out;
  }

  base::WindowScope scope_;
  QTemporaryDir dir_;
};
