/*
 * Test fixture shared by the store tests. Each test starts with the user folder removed, a main
 * window scope current, and usage reports captured into usage_. The helpers read and write named
 * files inside usrPath(), build ImageListItem records and history JSON, and run coroutine tasks to
 * completion. A second window scope is made only when otherWindow() is first called.
 */
#pragma once

#include <memory>

#include <gtest/gtest.h>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include "app/entity/image_list_item.h"
#include "app/manager/store_usage_log.h"
#include "app/manager/usr_path.h"
#include "foundation/base/async.h"
#include "foundation/base/json.h"
#include "foundation/base/window_scope.h"

// A clean user folder and one window per test; `otherWindow()` plays a second window process.
class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folder is removed before any window exists, so no store can read files left by an
    // earlier test.
    QDir(usrPath()).removeRecursively();
    window_ = std::make_unique<base::WindowScope>(0);
    // Each report is kept as "event=value" in the order sent.
    StoreUsageLog::setSender([this](const QString& event, const QString& value) { usage_ << event + "=" + value; });
  }
  void TearDown() override {
    // The scopes are released in reverse order of creation.
    other_.reset();
    window_.reset();
  }

  base::WindowScope& mainWindow() { return *window_; }
  base::WindowScope& otherWindow() {
    if (!other_) {
      other_ = std::make_unique<base::WindowScope>(60);
      // Puts the main window back as current, so calling otherWindow() does not by itself switch
      // windows; tests call makeCurrent().
      window_->makeCurrent();
    }
    return *other_;
  }

  static QString file(const QString& name) { return usrPath() + "/" + name; }
  // The folder is made first, since SetUp removed it.
  static void writeBytes(const QString& name, const QByteArray& bytes) {
    QDir().mkpath(usrPath());
    QFile f(file(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
  static QByteArray readBytes(const QString& name) {
    QFile f(file(name));
    // A missing file reads as empty bytes instead of failing.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  static Json readJson(const QString& name) { return Json::parse(readBytes(name).toStdString()); }

  static ImageListItem item(const QString& pid) {
    ImageListItem i;
    i.pid = pid;
    // The pid goes into both the item and its params, so records built here agree.
    i.params.pid = pid;
    return i;
  }
  static QStringList pids(const Json& history) {
    QStringList out;
    // at() requires a "list" key and a "pid" in every entry.
    for (const Json& entry : history.at("list")) out << QString::fromStdString(entry.at("pid").get<std::string>());
    return out;
  }
  static Json historyOf(int count, const QString& prefix) {
    Json list = Json::array();
    // For example, historyOf(3, "f") writes f0, f1, f2 in that order.
    for (int i = 0; i < count; ++i) list.push_back(item(prefix + QString::number(i)).toJson());
    return Json{{"list", list}};
  }

  template <class T>
  static T run(QCoro::Task<T>&& task) {
    // Blocks until the task finishes and returns its value.
    return base::runToCompletion(std::move(task));
  }

  QStringList usage_;

 private:
  std::unique_ptr<base::WindowScope> window_;
  std::unique_ptr<base::WindowScope> other_;
};
