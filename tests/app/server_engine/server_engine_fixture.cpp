#include "tests/app/server_engine/server_engine_fixture.h"

#include <QDateTime>
#include <QFile>

#include "app/ai_engine/ai_engine_item_entity.h"
#include "app/cloud/assets_manager.h"
#include "app/global/constants.h"
#include "app/net/net_x_manager.h"
#include "app/platform/platform_manager.h"
#include "foundation/log_wrapper/console_storage.h"
#include "foundation/log_wrapper/log_x.h"
#include "foundation/services_wrapper/services_factory.h"

namespace server_engine_test {
namespace {
Json storageToken(const QString& token, const QString& base, const QString& dir) {
  return {{"token", token.toStdString()},
          {"expired", QDateTime::currentSecsSinceEpoch() + 3600},
          {"domain_base", base.toStdString()},
          {"domain_dir", dir.toStdString()}};
}
}  // namespace

QCoro::Task<std::optional<Json>> StandInCloudAccount::fetchQiniuToken() { co_return std::nullopt; }

void ServerEngineFixture::SetUp() {
  savedConfig_ = BuildConfig::get();
  LogX::setPlatformOutput(false);
  log_wrapper::ConsoleStorage::shared().enabled = true;

  service_.start();
  service_.pointBuildConfigHere();
  NetXManager::current().setOs(OsKind::windows);
  NetXManager::current().setTokenSource([] { return QStringLiteral("stored-token"); });
  run(NetXManager::current().initParams());

  const QString uploadToken = fake_upload::makeUploadToken(QStringLiteral("bucket"));
  upload_ = std::make_unique<fake_upload::FakeUploadServer>(uploadToken);
  upload_->start();
  BuildConfig::mutableForTests().extra["uploadHost"] = upload_->url().toStdString();

  account_ = std::make_shared<StandInCloudAccount>();
  account_->token = storageToken(uploadToken, kMainBase, QStringLiteral("main"));
  account_->storedLogin = storageToken(uploadToken, kToolBase, QStringLiteral("tool"));
  services_factory::registerInstance<cloud::CloudAccountProvider>(account_);
  services_factory::registerInstance<platform::PlatformManager>(
      std::make_shared<platform::PlatformManager>(OsKind::windows));
  auto assets = std::make_shared<cloud::AssetsManager>();
  services_factory::registerInstance<cloud::AssetsManager>(assets);
  run(assets->init());
  // The user folder outlives a test; each starts without the engine's settings file.
  QFile::remove(assets->usrPath + QStringLiteral("/server_-9.json"));
}

void ServerEngineFixture::TearDown() { BuildConfig::mutableForTests() = savedConfig_; }

std::unique_ptr<ai_engine::ServerEngine> ServerEngineFixture::makeEngine() const {
  auto entry = std::make_shared<ai_engine::AIEngineItemEntity>(
      ai_engine::AIEngineItemEntity::newDefEntity(true, ai_engine::AIEngineItemEntity::kEngineServer,
                                                  QString::fromLatin1(ai_engine::AIEngineItemEntity::kTrialEngineId)));
  return std::make_unique<ai_engine::ServerEngine>(entry);
}

QString ServerEngineFixture::writeFile(const QString& name, const QByteArray& data) {
  const QString path = dir_.filePath(name);
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(data);
  return path;
}

void ServerEngineFixture::writeSettings(const QByteArray& text) const {
  QFile file(services_factory::of<cloud::AssetsManager>().usrPath + QStringLiteral("/server_-9.json"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(text);
}

QString ServerEngineFixture::keyFor(const QString& name, const QString& folder, bool sub) {
  const QString dir = sub ? QStringLiteral("tool") : QStringLiteral("main");
  const QString kind = BuildConfig::get().testService ? QStringLiteral("debug") : QStringLiteral("release");
  return dir + "/trial/" + kind + "/windows/uuid-7/material/" + folder + "/" + name;
}

QString ServerEngineFixture::urlFor(const QString& name, const QString& folder, bool sub) {
  return (sub ? kToolBase : kMainBase) + keyFor(name, folder, sub);
}

std::optional<Submitted> ServerEngineFixture::lastSubmit() const {
  const auto requests = service_.requestsTo(QString::fromLatin1(ApiPath::aiTaskSubmit));
  if (requests.isEmpty()) return std::nullopt;
  const auto& request = requests.last();
  const QByteArray decoded = QByteArray::fromBase64(request.formValue(QStringLiteral("data")).toLatin1(),
                                                    QByteArray::AbortOnBase64DecodingErrors);
  return Submitted{request.formValue(QStringLiteral("type")), QString::fromUtf8(decoded),
                   Json::parse(decoded.toStdString())};
}

QStringList ServerEngineFixture::uploadedKeys() const {
  QStringList keys;
  for (const auto& request : upload_->requests()) {
    for (const auto& field : fake_upload::parseMultipartForm(request.header("Content-Type"), request.body)) {
      if (field.name == QLatin1String("key")) keys << QString::fromUtf8(field.data);
    }
  }
  return keys;
}

QStringList ServerEngineFixture::logLines() const {
  QStringList lines;
  for (const auto& item : log_wrapper::ConsoleStorage::shared().logs()) lines << item.message;
  return lines;
}

}  // namespace server_engine_test
