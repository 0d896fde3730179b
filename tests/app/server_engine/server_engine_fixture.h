#pragma once

#include <memory>
#include <optional>

#include <gtest/gtest.h>
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include "app/ai_engine/sd/stable_diffusion_global_cfg.h"
#include "app/ai_engine/server/server_engine.h"
#include "app/cloud/cloud_account_provider.h"
#include "app/global/build_config.h"
#include "app/global/constants.h"
#include "foundation/base/async.h"
#include "foundation/base/window_scope.h"
#include "testing/fake_account_service/fake_account_service.h"
#include "testing/fake_upload/fake_upload_server.h"

namespace server_engine_test {

// The login state as storage sees it: a valid upload token and the stored login of a tool window.
class StandInCloudAccount : public cloud::CloudAccountProvider {
 public:
  Json token = Json::object();
  Json storedLogin = Json::object();

  Json getQiniuToken() const override { return token; }
  void setQiniuToken(const Json& value) override { token = value; }
  QString getUUID() const override { return QStringLiteral("uuid-7"); }
  Json storedLoginQiniuToken() const override { return storedLogin; }
  QCoro::Task<std::optional<Json>> fetchQiniuToken() override;
};

// What the service received at "api/aiTask/submit".
struct Submitted {
  QString type;
  QString dataText;  // the decoded JSON text, as sent
  Json data;
};

// A window with the account service, the upload host and a logged-in user all on loopback, the
// user folder in the test's home, and the server engine's entry.
class ServerEngineFixture : public ::testing::Test {
 public:
  // The key the main window (or, with sub, a tool window) uploads `name` of `folder` under.
  static QString keyFor(const QString& name, const QString& folder, bool sub = false);
  static QString urlFor(const QString& name, const QString& folder, bool sub = false);

 protected:
  static inline const QString kMainBase = QStringLiteral("https://main.cdn/");
  static inline const QString kToolBase = QStringLiteral("https://tool.cdn/");

  void SetUp() override;
  void TearDown() override;

  template <class T>
  T run(QCoro::Task<T>&& task) {
    return base::runToCompletion(std::move(task), 20000);
  }

  std::unique_ptr<ai_engine::ServerEngine> makeEngine() const;
  QString writeFile(const QString& name, const QByteArray& data);
  // Writes the engine's settings file as it stands.
  void writeSettings(const QByteArray& text) const;

  std::optional<Submitted> lastSubmit() const;
  // Keys of the files the upload host took, in order.
  QStringList uploadedKeys() const;
  QStringList logLines() const;

  base::WindowScope scope_{0};
  BuildConfig savedConfig_;
  fake_account_service::FakeAccountService service_;
  std::unique_ptr<fake_upload::FakeUploadServer> upload_;
  std::shared_ptr<StandInCloudAccount> account_;
  QTemporaryDir dir_;
};

}  // namespace server_engine_test
