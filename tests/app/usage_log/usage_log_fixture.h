#pragma once

#include <cstdint>
#include <memory>

#include <gtest/gtest.h>
#include <QStringList>
#include <QTemporaryDir>

#include "app/global/build_config.h"
#include "app/manager/account_manager.h"
#include "app/manager/ali_log.h"
#include "foundation/base/async.h"
#include "foundation/base/window_scope.h"
#include "testing/fake_log_service/fake_log_service.h"

// A machine as the usage log sees it.
class FakeDevice : public DeviceInfoSource {
 public:
  OsKind system = OsKind::windows;
  WindowsDeviceInfo windows{10, "2009", "00330-80000-00000-AA123"};
  MacDeviceInfo mac{"MacBookPro18,1", "23.1.0"};

  OsKind os() const override { return system; }
  WindowsDeviceInfo windowsInfo() const override { return windows; }
  MacDeviceInfo macInfo() const override { return mac; }
};

// A window with a store, a login state and the log endpoint on loopback. Logs made here tick
// only when a test calls tick(), on a clock the test sets.
class UsageLogTest : public ::testing::Test {
 protected:
  static constexpr int kNoTimerTickMs = 24 * 3600 * 1000;

  void SetUp() override;
  void TearDown() override;

  std::shared_ptr<AliLog> makeLog(OsKind os = OsKind::windows);
  // The stored user's uuid and create time, as a login leaves them.
  void storeUser(const QString& uuid, std::int64_t createTime);
  // Sends and waits until the stand-in stored this event; answers it.
  fake_log_service::TrackedEvent sendAndReceive(AliLog& log, const QString& e, const QString& ev = QString());
  // Reopens the window's store from disk, as the next start of the window does.
  void reopenStore();

  template <class T>
  static T run(QCoro::Task<T>&& task) {
    return base::runToCompletion(std::move(task), 20000);
  }

  std::unique_ptr<base::WindowScope> scope;
  QTemporaryDir folder;
  fake_log_service::FakeLogService logService;
  FakeDevice device;
  std::int64_t now = 1700000100;
  std::shared_ptr<AccountManager> account;

 private:
  BuildConfig savedConfig_;
};

inline const QStringList kParamOrder = {"APIVersion", "uid", "ct",        "dt",     "lt", "wxscene", "v",
                                        "country",    "did", "useragent", "gameid", "e",  "ev"};
