#pragma once

#include <memory>
#include <optional>

#include <gtest/gtest.h>
#include <QString>

#include "app/cloud/cloud_account_provider.h"
#include "app/plateform_adapter/os_kind.h"
#include "foundation/base/window_scope.h"

namespace cloud_test {

// The login state as storage sees it, with the refresh answer a test chooses.
class FakeCloudAccount : public cloud::CloudAccountProvider {
 public:
  Json token = Json::object();
  Json storedLogin = Json::object();
  QString uuid = QStringLiteral("u1");
  std::optional<Json> refreshAnswer;
  int refreshCalls = 0;
  int setCalls = 0;

  Json getQiniuToken() const override { return token; }
  void setQiniuToken(const Json& value) override {
    ++setCalls;
    token = value;
  }
  QString getUUID() const override { return uuid; }
  Json storedLoginQiniuToken() const override { return storedLogin; }
  QCoro::Task<std::optional<Json>> fetchQiniuToken() override;
};

Json tokenRecord(const QString& token, qint64 expiredSeconds,
                 const QString& base = QStringLiteral("https://cdn.example/"),
                 const QString& dir = QStringLiteral("lumetra"));

// A fresh window with the fake account and a platform of the given system registered, the
// console recording, and the build's service setting restored afterwards.
class CloudFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  void useSystem(OsKind os);
  bool logged(const QString& fragment) const;

  std::unique_ptr<base::WindowScope> scope_;
  std::shared_ptr<FakeCloudAccount> account_;
  bool savedTestService_ = false;
  Json savedExtra_;
};

}  // namespace cloud_test
