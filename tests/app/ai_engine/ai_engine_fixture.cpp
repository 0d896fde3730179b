#include "tests/app/ai_engine/ai_engine_fixture.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include "app/cloud/assets_manager.h"
#include "foundation/services_wrapper/services_factory.h"

namespace ai_engine_test {

void AiEngineTest::SetUp() {
  ASSERT_TRUE(usr_.isValid());
  window_ = std::make_unique<base::WindowScope>(0);
  registerAssets(usr_.path());
}

void AiEngineTest::TearDown() {
  other_.reset();
  window_.reset();
}

base::WindowScope& AiEngineTest::otherWindow() {
  if (!other_) {
    other_ = std::make_unique<base::WindowScope>(60);
    registerAssets(usr_.path());
    window_->makeCurrent();
  }
  return *other_;
}

void AiEngineTest::registerAssets(const QString& folder) {
  auto assets = std::make_shared<cloud::AssetsManager>();
  assets->usrPath = folder;
  services_factory::registerInstance<cloud::AssetsManager>(assets);
}

void AiEngineTest::writeBytes(const QString& name, const QByteArray& bytes) const {
  QFile f(file(name));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(bytes);
}

QByteArray AiEngineTest::readBytes(const QString& name) const {
  QFile f(file(name));
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString listShape(const ai_engine::AIEngineListEntity& list) {
  QStringList parts;
  for (const auto& item : list.list) parts << item.id + (item.curUse ? QStringLiteral("*") : QString());
  return parts.join(' ');
}

Json listFromShape(const QString& shape) {
  Json items = Json::array();
  for (QString part : shape.split(' ', Qt::SkipEmptyParts)) {
    const bool current = part.endsWith('*');
    if (current) part.chop(1);
    ai_engine::AIEngineItemEntity item = sdItem(part, QStringLiteral("stored-") + part);
    item.curUse = current;
    items.push_back(item.toJson());
  }
  return Json{{"list", items}};
}

ai_engine::AIEngineItemEntity sdItem(const QString& id, const QString& nickname) {
  ai_engine::AIEngineItemEntity item = ai_engine::AIEngineItemEntity::newDefEntity(false, "stable_diffusion", id);
  if (!nickname.isEmpty()) item.nickname = nickname;
  item.stableDiffusionCfg->host = QStringLiteral("http://host-") + id;
  return item;
}

}  // namespace ai_engine_test
