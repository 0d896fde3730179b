#include <QDir>
#include <QFile>

#include "app/global/constants.h"
#include "app/l10n/asset_x.h"
#include "foundation/services_wrapper/services_factory.h"
#include "foundation/storage_wrapper/sp.h"
#include "tests/app/account/account_fixture.h"

namespace {
using fake_account_service::Behaviour;

class SensitiveWordsTest : public AccountTest {
 protected:
  QString listPath() const { return account->forbiddenFilePath(); }

  void writeList(const QByteArray& bytes) const {
    QFile file(listPath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  }

  std::optional<QByteArray> listOnDisk() const {
    QFile file(listPath());
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    return file.readAll();
  }

  static storage_wrapper::SP& sp() { return services_factory::of<storage_wrapper::SP>(); }
  static std::optional<QString> storedVersion() { return sp().get<QString>(AccountManager::kForbiddenVersionKey); }

  void loginWithVersion(std::int64_t version) {
    LoginEntity login = serviceLogin();
    login.baseInfo.forbidden_word_v = version;
    account->setLoginData(login);
  }

  int downloads() const { return service.requestsTo(ApiPath::getForbiddenWord).size(); }

  // Loads and lets a started download run to its end.
  void loadAndSettle(int expectedDownloads) {
    run(account->loadMinGanCiKu());
    if (expectedDownloads > 0) {
      ASSERT_TRUE(
          base::processEventsUntil([&] { return downloads() == expectedDownloads && !account->minGanCi().isEmpty(); }));
    }
    // The list is written before the download's task ends; one more turn lets the last write land.
    QCoreApplication::processEvents();
  }
};

TEST_F(SensitiveWordsTest, LoadPicksFileServiceOrFallbackByVersion) {
  const QStringList serviceWords = {"坏词", "badword"};
  struct Case {
    const char* name;
    std::optional<QString> storedVersion;
    std::optional<std::int64_t> onlineVersion;  // nothing: no login in this window
    std::optional<QByteArray> fileBefore;
    bool serviceAnswers;
    int expectedDownloads;
    bool expectFallback;
    QStringList expectedWords;  // when not the fallback
    std::optional<QByteArray> fileAfter;
    std::optional<QString> versionAfter;
  };
  const Case cases[] = {
      {"same version, no file", "3", 3, std::nullopt, true, 1, false, serviceWords, "坏词\nbadword", "3"},
      {"same version, file present", "3", 3, QByteArray("x\ny"), true, 0, false, {"x", "y"}, "x\ny", "3"},
      {"same version, no file, download fails", "3", 3, std::nullopt, false, 1, true, {}, std::nullopt, "3"},
      {"newer version, download works", "3", 4, QByteArray("old"), true, 1, false, serviceWords, "坏词\nbadword", "4"},
      // The version stays behind, so the next start downloads again; the fallback applies now.
      {"newer version, download fails", "3", 4, QByteArray("old"), false, 1, true, {}, QByteArray("old"), "3"},
      {"nothing stored yet", std::nullopt, 3, std::nullopt, true, 1, false, serviceWords, "坏词\nbadword", "3"},
      {"stored version damaged", "abc", 3, QByteArray("old"), true, 1, false, serviceWords, "坏词\nbadword", "3"},
      {"no login in this window", "2", std::nullopt, QByteArray("old"), true, 1, false, serviceWords, "坏词\nbadword",
       "2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    services_factory::registry().serviceBuilderFactories.erase(std::string(AccountManager::kTypeName));
    account = std::make_shared<AccountManager>(folder.path());
    services_factory::registerInstance<AccountManager>(account);
    service.http().clearRequests();
    service.answer(ApiPath::getForbiddenWord, c.serviceAnswers ? Behaviour::right : Behaviour::wrong);
    QFile::remove(listPath());
    if (c.fileBefore) writeList(*c.fileBefore);
    run(sp().remove(AccountManager::kForbiddenVersionKey));
    if (c.storedVersion) run(sp().set(AccountManager::kForbiddenVersionKey, *c.storedVersion));
    if (c.onlineVersion) loginWithVersion(*c.onlineVersion);

    loadAndSettle(c.expectedDownloads);

    EXPECT_EQ(downloads(), c.expectedDownloads);
    if (c.expectFallback) {
      EXPECT_TRUE(account->minGanCi().contains("违禁词")) << account->minGanCi().join('|').toStdString();
    } else {
      EXPECT_EQ(account->minGanCi(), c.expectedWords);
    }
    EXPECT_EQ(listOnDisk(), c.fileAfter);
    EXPECT_EQ(storedVersion(), c.versionAfter);
  }
}

TEST_F(SensitiveWordsTest, AfterAFailedUpdateTheNextStartDownloadsAgain) {
  writeList("old");
  run(sp().set(AccountManager::kForbiddenVersionKey, 3));
  service.answer(ApiPath::getForbiddenWord, Behaviour::wrong);
  loginWithVersion(4);
  loadAndSettle(1);
  EXPECT_TRUE(account->minGanCi().contains("违禁词"));
  EXPECT_EQ(account->checkMinGanCi("old 违禁词"), "old,");

  // The next start: the older version is still stored.
  services_factory::registry().serviceBuilderFactories.erase(std::string(AccountManager::kTypeName));
  account = std::make_shared<AccountManager>(folder.path());
  services_factory::registerInstance<AccountManager>(account);
  service.answer(ApiPath::getForbiddenWord, Behaviour::right);
  loginWithVersion(4);
  loadAndSettle(2);
  EXPECT_EQ(account->minGanCi(), QStringList({"坏词", "badword"}));
  EXPECT_EQ(listOnDisk(), QByteArray("坏词\nbadword"));
}

TEST_F(SensitiveWordsTest, TheNewVersionIsStoredOnlyWithItsList) {
  const QString path = listPath();
  // The window closes while the newer list is on its way.
  writeList("old");
  run(sp().set(AccountManager::kForbiddenVersionKey, 3));
  loginWithVersion(4);
  run(account->loadMinGanCiKu());
  services_factory::registry().serviceBuilderFactories.erase(std::string(AccountManager::kTypeName));
  account.reset();
  ASSERT_TRUE(base::processEventsUntil([&] { return downloads() == 1; }));
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();  // the answer arrives to nobody
  QFile kept(path);
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  EXPECT_EQ(kept.readAll(), QByteArray("old"));
  EXPECT_EQ(storedVersion(), QStringLiteral("3"));

  // The newer list cannot be written: the older version stays with the older list.
  account = std::make_shared<AccountManager>(folder.path());
  services_factory::registerInstance<AccountManager>(account);
  QFile::remove(path);
  ASSERT_TRUE(QDir().mkpath(path));  // a folder where the file belongs
  loginWithVersion(4);
  loadAndSettle(2);
  EXPECT_EQ(account->minGanCi(), QStringList({"坏词", "badword"}));  // still used in this run
  EXPECT_EQ(storedVersion(), QStringLiteral("3"));

  // Once the list is on disk its version follows.
  ASSERT_TRUE(QDir(path).removeRecursively());
  services_factory::registry().serviceBuilderFactories.erase(std::string(AccountManager::kTypeName));
  account = std::make_shared<AccountManager>(folder.path());
  services_factory::registerInstance<AccountManager>(account);
  loginWithVersion(4);
  loadAndSettle(3);
  EXPECT_EQ(listOnDisk(), QByteArray("坏词\nbadword"));
  ASSERT_TRUE(base::processEventsUntil([&] { return storedVersion() == QStringLiteral("4"); }));
}

TEST_F(SensitiveWordsTest, UnreadableAnswersFallBackWithoutWritingTheFile) {
  const QByteArray bodies[] = {"not json", R"({"code":1,"msg":"ok","data":{"word":"bad"}})",
                               R"({"code":1,"msg":"ok","data":{"word":[1,2]}})",
                               R"({"code":1,"msg":"ok","data":null})"};
  for (const QByteArray& body : bodies) {
    SCOPED_TRACE(body.toStdString());
    service.setRawBody(ApiPath::getForbiddenWord, body);
    run(account->getNetForbidden(listPath()));
    EXPECT_TRUE(account->minGanCi().contains("违禁词"));
    EXPECT_FALSE(listOnDisk());
  }
}

TEST_F(SensitiveWordsTest, FallbackListSplitsAtEveryCarriageReturnAndLineFeed) {
  QTemporaryDir assets;
  ASSERT_TRUE(QDir(assets.path()).mkpath("assets/json"));
  QFile list(assets.path() + "/assets/json/SenserWords.txt");
  ASSERT_TRUE(list.open(QIODevice::WriteOnly));
  list.write("a\r\nb\rc\n");
  list.close();
  AssetX::setRoot(assets.path());
  service.answer(ApiPath::getForbiddenWord, Behaviour::wrong);

  run(account->getNetForbidden(listPath()));
  EXPECT_EQ(account->minGanCi(), QStringList({"a", "", "b", "c", ""}));
  AssetX::setRoot(":/");
}

TEST_F(SensitiveWordsTest, FilteringRewritesSeparatorsAndBlanksListedWords) {
  struct Case {
    QString prompt;
    QString expected;
  };
  const Case cases[] = {
      {"a cute cat", "a,cute,cat"},
      {"a,bad,b", "a,,b"},
      {"，bad cat", ",,cat"},
      {"bad", ""},
      {"Bad BAD bad", "Bad,BAD,"},
      {"a  ,\t，\r\nb", "a,b"},
      {QString("a") + QChar(0x3000) + "b" + QChar(0x00A0) + "c" + QChar(0x2028) + "d" + QChar(0xFEFF) + "e" +
           QChar(0x205F) + "f" + QChar(0x000B) + "g",
       "a,b,c,d,e,f,g"},
      // A zero-width space is no blank: the words stay one part.
      {QString("bad") + QChar(0x200B) + "cat", QString("bad") + QChar(0x200B) + "cat"},
      {"", ""},
      {" bad ", ",,"},
      {"abad badly", "abad,badly"},
  };
  service.setData(ApiPath::getForbiddenWord, Json{{"word", Json::array({"bad"})}});
  run(account->getNetForbidden(listPath()));
  ASSERT_EQ(account->minGanCi(), QStringList{"bad"});
  for (const Case& c : cases) EXPECT_EQ(account->checkMinGanCi(c.prompt), c.expected) << c.prompt.toStdString();
}

TEST_F(SensitiveWordsTest, BeforeAnyListArrivesNothingIsRemovedButSeparatorsAreRewritten) {
  EXPECT_TRUE(account->minGanCi().isEmpty());
  EXPECT_EQ(account->checkMinGanCi("bad  cat，dog"), "bad,cat,dog");
}

}  // namespace
