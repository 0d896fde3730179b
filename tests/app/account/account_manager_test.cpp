#include <QSignalSpy>

#include "app/event/global_events.h"
#include "app/global/constants.h"
#include "app/manager/account_cloud_provider.h"
#include "app/manager/art_style_manager.h"
#include "app/net/net_x_manager.h"
#include "foundation/event_wrapper/event_wrapper.h"
#include "foundation/services_wrapper/services_factory.h"
#include "foundation/storage_wrapper/sp.h"
#include "tests/app/account/account_fixture.h"

namespace {

QString storedText(const QString& key) {
  return services_factory::of<storage_wrapper::SP>().get<QString>(key).value_or(QStringLiteral("<missing>"));
}

TEST_F(AccountTest, LoginUpdatesTokenStylesAndUserAndSealsBothEntriesOnDisk) {
  int userInfoEvents = 0;
  auto subscription = event_wrapper::registerGlobalEvent<UpdateUserInfo>(
      [&userInfoEvents](const UpdateUserInfo&) { ++userInfoEvents; });

  const LoginEntity login = serviceLogin();
  account->setLoginData(login);

  EXPECT_EQ(NetXManager::current().commonParams.at("token"), "user-token-1");
  const std::vector<MixType>& styles = ArtStyleManager::instance().styleTypes;
  ASSERT_EQ(styles.size(), 1u);
  EXPECT_EQ(styles[0].name.value_or(""), "水彩");
  EXPECT_EQ(account->getToken(), QStringLiteral("user-token-1"));
  EXPECT_EQ(account->getUUID(), "u-1");
  EXPECT_EQ(account->getWebHost(), "https://web.example.test");
  EXPECT_EQ(account->getForbiddenVersion(), 3);
  EXPECT_EQ(account->getPromptType().size(), 1u);
  EXPECT_EQ(account->getMixStyleList().size(), 1u);

  const std::optional<LocalUserInfo> user = account->getUserInfo();
  ASSERT_TRUE(user);
  EXPECT_EQ(user->toJson(), R"({"token":"user-token-1","uuid":"u-1","create_time":1700000000})");
  EXPECT_EQ(storedText(AccountManager::kUserInfoKey), user->toJson());
  EXPECT_EQ(Json::parse(storedText(AccountManager::kLoginEntityKey).toStdString()), login.toJson());

  ASSERT_TRUE(waitForStoredEntry(AccountManager::kLoginEntityKey));
  ASSERT_TRUE(waitForStoredEntry(AccountManager::kUserInfoKey));
  EXPECT_FALSE(storeFileText().contains("user-token-1"));
  EXPECT_FALSE(storeFileText().contains("upload-token"));
  ASSERT_TRUE(base::processEventsUntil([&] { return userInfoEvents == 1; }));

  for (const QString& line : logLines()) EXPECT_FALSE(line.contains("user-token-1")) << line.toStdString();
}

TEST_F(AccountTest, ToolWindowReadsWhatTheMainWindowStoredEvenAfterTheMainWindowRefreshedItsToken) {
  account->setLoginData(serviceLogin());
  ASSERT_TRUE(waitForStoredEntry(AccountManager::kLoginEntityKey));
  ASSERT_TRUE(waitForStoredEntry(AccountManager::kUserInfoKey));
  QiniuToken refreshed = account->getQiniuToken();
  refreshed.token = "refreshed-upload-token";
  account->setQiniuToken(refreshed);
  EXPECT_EQ(account->getQiniuToken().token, "refreshed-upload-token");

  openToolWindow();
  AccountManager tool(folder.path());
  EXPECT_FALSE(tool.loginEntity());
  EXPECT_EQ(tool.getToken(), QStringLiteral("user-token-1"));
  EXPECT_EQ(tool.getUUID(), "u-1");
  EXPECT_EQ(tool.getQiniuToken().token, "upload-token");
  EXPECT_EQ(tool.getQiniuToken().expired, 1893456000);
  EXPECT_EQ(tool.getBaseInfo().version_jsx, 21);
  EXPECT_EQ(tool.getBaseInfo().jsx_list, QStringList({"common.jsx", "export.jsx"}));
  EXPECT_EQ(tool.getWebHost(), Constants::webUrl());
  EXPECT_TRUE(tool.getMixStyleList().empty());
  EXPECT_FALSE(tool.getForbiddenVersion());

  // Without a login of its own a window keeps no token of its own.
  QiniuToken other;
  other.token = "ignored";
  tool.setQiniuToken(other);
  EXPECT_EQ(tool.getQiniuToken().token, "upload-token");
  backToMainWindow();
}

TEST_F(AccountTest, WithoutStoredEntriesOrWithDamagedOnesTheGettersAnswerEmptyValues) {
  struct Case {
    const char* name;
    std::optional<QString> login;
    std::optional<QString> user;
  };
  const Case cases[] = {
      {"absent", std::nullopt, std::nullopt},
      {"empty texts", QString(), QString()},
      {"not JSON", QStringLiteral("{oops"), QStringLiteral("[1,2")},
      {"empty objects", QStringLiteral("{}"), std::nullopt},
      {"wrong shapes", QStringLiteral(R"({"qiniu_token":"x","baseInfo":[1]})"), QStringLiteral("42")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto& sp = services_factory::of<storage_wrapper::SP>();
    run(sp.remove(AccountManager::kLoginEntityKey));
    run(sp.remove(AccountManager::kUserInfoKey));
    if (c.login) run(sp.set(AccountManager::kLoginEntityKey, *c.login));
    if (c.user) run(sp.set(AccountManager::kUserInfoKey, *c.user));

    AccountManager fresh(folder.path());
    EXPECT_FALSE(fresh.getUserInfo());
    EXPECT_FALSE(fresh.getToken());
    EXPECT_EQ(fresh.getUUID(), "");
    const QiniuToken token = fresh.getQiniuToken();
    EXPECT_EQ(token.toJson(), QiniuToken().toJson());
    EXPECT_EQ(fresh.storedLoginQiniuToken(), Json::object());
    EXPECT_EQ(fresh.getBaseInfo().toJson(), BaseInfo().toJson());
  }
}

TEST_F(AccountTest, MissingLoginKeepsTheStoredUserAndSendsNothing) {
  account->saveUserInfo(UserInfo{"t-9", "u-9", "", 99});
  account->setLoginData(std::nullopt);
  EXPECT_FALSE(account->loginEntity());
  EXPECT_EQ(account->getToken(), QStringLiteral("t-9"));
  EXPECT_EQ(storedText(AccountManager::kLoginEntityKey), "<missing>");
}

TEST_F(AccountTest, TokenSourceFollowsTheLoginAndAnswersEmptyOnceTheManagerIsGone) {
  auto own = std::make_shared<AccountManager>(folder.path());
  const std::function<QString()> source = accountTokenSource(own);
  EXPECT_EQ(source(), "");
  own->setLoginData(serviceLogin());
  EXPECT_EQ(source(), "user-token-1");
  own.reset();
  EXPECT_EQ(source(), "");
}

TEST_F(AccountTest, CloudProviderHandsOutTheLoginTokenAndFetchesFreshOnes) {
  AccountCloudProvider provider(account);
  EXPECT_EQ(safe_convert::asInt(provider.getQiniuToken(), "expired"), 0);

  account->setLoginData(serviceLogin());
  EXPECT_EQ(safe_convert::asString(provider.getQiniuToken(), "token"), "upload-token");
  EXPECT_EQ(safe_convert::asString(provider.storedLoginQiniuToken(), "domain_dir"), "lumetra/");
  EXPECT_EQ(provider.getUUID(), "u-1");

  Json fresh = fake_account_service::FakeAccountService::defaultData(ApiPath::getQiniuToken);
  fresh["qiniu_token"]["token"] = "fresh-token";
  service.setData(ApiPath::getQiniuToken, fresh);
  const std::optional<Json> fetched = run(provider.fetchQiniuToken());
  ASSERT_TRUE(fetched);
  EXPECT_EQ(safe_convert::asString(*fetched, "token"), "fresh-token");
  provider.setQiniuToken(*fetched);
  EXPECT_EQ(account->getQiniuToken().token, "fresh-token");
  EXPECT_EQ(safe_convert::asString(provider.storedLoginQiniuToken(), "token"), "upload-token");

  for (auto behaviour : {fake_account_service::Behaviour::wrong, fake_account_service::Behaviour::refuse}) {
    service.answer(ApiPath::getQiniuToken, behaviour);
    EXPECT_FALSE(run(provider.fetchQiniuToken()));
  }
  service.setRawBody(ApiPath::getQiniuToken, "not json");
  EXPECT_FALSE(run(provider.fetchQiniuToken()));
}

}  // namespace
