#include <QFile>
#include <QFileInfo>

#include "foundation/services_wrapper/services_factory.h"
#include "foundation/storage_wrapper/sp.h"
#include "tests/app/ps/ps_test_support.h"

namespace ps_test {
namespace {

class PsFilesTest : public PsFixture {};

TEST_F(PsFilesTest, OutputFolderIsCreatedUnderExport) {
  auto client = makeClient();
  const QString folder = run(client->getOutputFolder("1700000000000"));
  EXPECT_EQ(folder, appData() + "/export/1700000000000/");
  EXPECT_TRUE(QFileInfo(folder).isDir());
  EXPECT_EQ(run(client->getOutputFolder("1700000000000")), folder);
}

TEST_F(PsFilesTest, ConfigFileRoundTripAndFailures) {
  auto client = makeClient();
  const QString folder = run(client->getOutputFolder("cfg"));
  EXPECT_FALSE(run(client->getPSConfig(folder + "config.json")));

  PSConfig config;
  config.type = "rect";
  config.zoom = 1.5;
  config.bounds = {10, 20, 522, 532};
  config.size_ai = {512, 512};
  config.extra_data = Json{{"offset", {1, 2}}};
  client->saveConfig(folder + "config.json", config.toJson());
  const std::optional<PSConfig> read = run(client->getPSConfig(folder + "config.json"));
  ASSERT_TRUE(read);
  EXPECT_EQ(*read, config);
  EXPECT_TRUE(readText(folder + "config.json").contains("\"zoom\":1.5"));

  for (const QByteArray& broken : {QByteArray("{\"type\": \"re"), QByteArray("[1, 2]")}) {
    writeText(folder + "broken.json", broken);
    EXPECT_THROW(run(client->getPSConfig(folder + "broken.json")), PsFileError) << broken.toStdString();
  }
  EXPECT_THROW(client->saveConfig(folder + "missing/dir/config.json", Json::object()), PsFileError);
}

TEST_F(PsFilesTest, DefaultLoginSourceReadsTheStoredLogin) {
  const PsLoginSource source = PsLoginSource::fromStoredLogin();
  // Before the store is even open the runner still gets an empty reply rather than an error.
  EXPECT_EQ(source.baseInfo().version_jsx, 0);
  run(storage_wrapper::SP::init(QStringLiteral("ps-test")));
  EXPECT_EQ(source.qiniuDomain(), "");

  const Json login = {{"baseInfo", {{"version_jsx", 23}, {"jsx_list", {"ps.jsx"}}, {"cmds", {{"getImage", "A()"}}}}},
                      {"qiniu_token", {{"domain", "https://files.example/"}}},
                      {"mix_type", Json::array()}};
  run(storage_wrapper::SP().set(QStringLiteral("login_entity"), QString::fromStdString(login.dump())));
  EXPECT_EQ(source.baseInfo().version_jsx, 23);
  EXPECT_EQ(source.baseInfo().jsx_list, QStringList({"ps.jsx"}));
  EXPECT_EQ(source.qiniuDomain(), "https://files.example/");

  run(storage_wrapper::SP().set(QStringLiteral("login_entity"), QStringLiteral("{not json")));
  EXPECT_EQ(source.baseInfo().version_jsx, 0);
}

TEST_F(PsFilesTest, RegisteredClientIsTheWindowsOneInstance) {
  RegisterPSClient();
  auto& client = services_factory::of<PSClient>();
  EXPECT_EQ(&client, &services_factory::of<PSClient>());
  EXPECT_FALSE(client.isReady());
}

TEST(JsxSigningKeySettingTest, NonReleaseOverridesMayReplaceTheKey) {
  BuildConfig config = BuildConfig::load();
  config.applyOverrides(Json{{"jsxSigningPublicKey", "a2V5"}});
  EXPECT_EQ(config.jsxSigningPublicKey, "a2V5");
}

}  // namespace
}  // namespace ps_test
