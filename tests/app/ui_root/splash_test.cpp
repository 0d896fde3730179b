#include <QDir>
#include <QFile>
#include <QLockFile>

#include "app/ai_engine/ai_engine_item_entity.h"
#include "app/ai_engine/ai_engine_manager.h"
#include "app/global/constants.h"
#include "app/manager/account_manager.h"
#include "app/manager/usr_path.h"
#include "app/ui/splash/splash_bloc.h"
#include "app/ui/splash/splash_page.h"
#include "app/ui/splash/splash_view.h"
#include "foundation/base/async.h"
#include "foundation/services_wrapper/services_factory.h"
#include "tests/app/ui_root/root_fixture.h"

namespace ui_root_test {
namespace {

using fake_account_service::Behaviour;

const QList<int> kUntilToken = {1, 10, 20, 30, 40, 50, 60, 70, 80};

class SplashTest : public RootFixture {
 protected:
  // Opens the splash as the window's first page and records every progress value it shows.
  void startSplash() {
    showRoute(QStringLiteral("splash"));
    auto* page = qobject_cast<SplashPage*>(topPage());
    ASSERT_NE(page, nullptr);
    SplashBloc* bloc = page->bloc();
    QObject::connect(bloc, &SplashBloc::stateChanged, [this, bloc] {
      const int value = bloc->state()->progress;
      if (value != 0 && (progress_.isEmpty() || progress_.last() != value)) progress_ << value;
    });
    view_ = page->view();
  }

  // Waits for the page that the start-up opens and for the last progress value; then makes sure
  // nothing more comes.
  void waitFinished(const QString& route, int lastProgress) {
    ASSERT_TRUE(waitUntil([&] {
      return routeNames().size() == 2 && !progress_.isEmpty() && progress_.last() == lastProgress;
    })) << routeNames().join(',').toStdString()
        << " progress " << progressText();
    base::processEventsUntil([] { return false; }, 150);
    EXPECT_EQ(routeNames(), (QStringList{QStringLiteral("splash"), route}));
  }

  std::string progressText() const {
    QStringList parts;
    for (int value : progress_) parts << QString::number(value);
    return parts.join(',').toStdString();
  }

  QList<int> progress_;
  SplashView* view_ = nullptr;
};

struct SplashPath {
  const char* name;
  bool hasToken;
  Behaviour login;
  QList<int> after80;
  const char* route;
  QStringList usage;
};

void PrintTo(const SplashPath& path, std::ostream* out) { *out << path.name; }

class SplashPathTest : public SplashTest, public ::testing::WithParamInterface<SplashPath> {};

TEST_P(SplashPathTest, ShowsItsProgressOpensItsPageAndReportsIt) {
  const SplashPath& path = GetParam();
  if (path.hasToken) storeToken(QStringLiteral("stored-token"));
  service_.answer(QString::fromLatin1(ApiPath::login), path.login);
  startSplash();
  const QList<int> expected = kUntilToken + path.after80;
  waitFinished(QString::fromLatin1(path.route), expected.last());
  EXPECT_EQ(progress_, expected) << progressText();
  EXPECT_EQ(view_->progressText(), QString::number(expected.last()) + QLatin1Char('%'));
  ASSERT_TRUE(waitUntil([&] { return usageEvents().size() >= path.usage.size(); }));
  EXPECT_EQ(usageEvents(), path.usage);
  // The transport may try a dropped connection once more on its own.
  const auto logins = service_.requestsTo(QString::fromLatin1(ApiPath::login)).size();
  if (path.hasToken) {
    EXPECT_GE(logins, 1);
  } else {
    EXPECT_EQ(logins, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Paths, SplashPathTest,
    ::testing::Values(
        SplashPath{"NoStoredToken", false, Behaviour::right, {}, "login", {"app_entry|"}},
        SplashPath{
            "TokenAccepted", true, Behaviour::right, {90, 91, 93, 95, 97, 99}, "index", {"app_entry|", "auth|suc"}},
        SplashPath{
            "TokenRefused", true, Behaviour::wrong, {90, 92, 94, 99}, "login", {"app_entry|", "auth|fail-wrong"}},
        SplashPath{"ServiceUnreachable",
                   true,
                   Behaviour::refuse,
                   {90, 92, 94, 99},
                   "login",
                   {"app_entry|", "auth|fail-res is null"}}),
    [](const ::testing::TestParamInfo<SplashPath>& info) { return std::string(info.param.name); });

TEST_F(SplashTest, AnAcceptedTokenLoginKeepsTheAnswersLogin) {
  storeToken(QStringLiteral("stored-token"));
  startSplash();
  waitFinished(QStringLiteral("index"), 99);
  EXPECT_EQ(service_.lastFields(QString::fromLatin1(ApiPath::login)),
            (QList<QPair<QString, QString>>{{"login_type", "999"}, {"token", "stored-token"}}));
  auto& account = services_factory::of<AccountManager>();
  ASSERT_TRUE(account.loginEntity().has_value());
  EXPECT_EQ(account.getToken(), QStringLiteral("user-token-1"));
}

TEST_F(SplashTest, AStoredEmptyTokenIsStillSentAsTheTokenLogin) {
  storeToken(QString());
  startSplash();
  waitFinished(QStringLiteral("index"), 99);
  EXPECT_EQ(service_.lastFields(QString::fromLatin1(ApiPath::login)),
            (QList<QPair<QString, QString>>{{"login_type", "999"}, {"token", ""}}));
}

TEST_F(SplashTest, TheBuiltInServerEngineIsAddedAndMadeCurrentWhenTheListLacksIt) {
  using ai_engine::AIEngineItemEntity;
  auto& engines = ai_engine::AIEngineManager::instance();
  base::runToCompletion(engines.add(AIEngineItemEntity::newDefEntity(
      true, QString::fromLatin1(AIEngineItemEntity::kEngineStableDiffusion), QStringLiteral("7"))));
  startSplash();
  waitFinished(QStringLiteral("login"), 80);
  const auto current = base::runToCompletion(engines.getCurrent());
  ASSERT_TRUE(current.has_value());
  EXPECT_EQ(current->id, QString::fromLatin1(AIEngineItemEntity::kTrialEngineId));
  EXPECT_EQ(current->engine, QString::fromLatin1(AIEngineItemEntity::kEngineServer));
  EXPECT_EQ(engines.data.list.size(), 2);
}

TEST_F(SplashTest, ADamagedEngineListIsMovedAsideAndTheStartGoesOn) {
  QDir().mkpath(usrPath());
  const QString path = usrPath() + QLatin1Char('/') + QString::fromLatin1(ai_engine::AIEngineManager::kFileName);
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("{not json");
  file.close();
  storeToken(QStringLiteral("stored-token"));
  startSplash();
  waitFinished(QStringLiteral("index"), 99);
  const auto current = base::runToCompletion(ai_engine::AIEngineManager::instance().getCurrent());
  ASSERT_TRUE(current.has_value());
  EXPECT_EQ(current->id, QString::fromLatin1(ai_engine::AIEngineItemEntity::kTrialEngineId));
  const QStringList aside =
      QDir(usrPath()).entryList({QString::fromLatin1(ai_engine::AIEngineManager::kFileName) + ".damaged-*"});
  ASSERT_EQ(aside.size(), 1);
  QFile kept(usrPath() + QLatin1Char('/') + aside.first());
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  EXPECT_EQ(kept.readAll(), "{not json");
}

TEST_F(SplashTest, AnEngineListThatCannotBeMovedAsideEndsOnTheLoginScreenWithTheError) {
  QDir().mkpath(usrPath());
  const QString path = usrPath() + QLatin1Char('/') + QString::fromLatin1(ai_engine::AIEngineManager::kFileName);
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("{not json");
  file.close();
  // Another window holds the list for longer than this one waits.
  ai_engine::AIEngineManager::instance().setLockTimeoutMs(50);
  QLockFile otherWindow(path + ".lock");
  ASSERT_TRUE(otherWindow.tryLock(0));
  storeToken(QStringLiteral("stored-token"));
  startSplash();
  waitFinished(QStringLiteral("login"), 50);
  EXPECT_EQ(progress_, (QList<int>{1, 10, 20, 30, 40, 50}));
  ASSERT_TRUE(waitUntil([&] { return !usageEvents().isEmpty(); }));
  ASSERT_EQ(usageEvents().size(), 1);
  EXPECT_TRUE(usageEvents().first().startsWith(QStringLiteral("error_msg|splash-")))
      << usageEvents().first().toStdString();
  EXPECT_GT(usageEvents().first().size(), QStringLiteral("error_msg|splash-").size());
  EXPECT_TRUE(service_.requestsTo(QString::fromLatin1(ApiPath::login)).isEmpty());
}

}  // namespace
}  // namespace ui_root_test
