#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QTemporaryDir>

#include "app/l10n/asset_x.h"
#include "app/utils/utils.h"
#include "foundation/netx_wrapper/netx_abs_request.h"
#include "tests/app/ps/ps_test_support.h"

namespace ps_test {
namespace {

const QStringList kDevScripts = {"json2.js", "ps.jsx", "lumetra.jsx", "utils.js", "run.jsx"};

class ProvisioningTest : public PsFixture {
 protected:
  QString includeFolder(const QString& tail) const { return appData() + "/files/" + tail; }
  // Everything left beside the include folder: staging and aside folders must not survive.
  QStringList filesFolderEntries() const {
    return QDir(appData() + "/files").entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
  }
};

TEST_F(ProvisioningTest, DevelopmentBuildCopiesTheAssetsIntoTheDebugIncludeFolder) {
  putDevAssets();
  login_->version_jsx = 37;
  auto client = makeClient();
  const QString include = includeFolder("bin37_debug/");
  EXPECT_EQ(client->getIncludeFolder(), include);
  // Whatever an earlier run left there goes.
  writeText(include + "stale.jsx", "old");

  EXPECT_TRUE(run(client->checkEnvAndDownload()));
  EXPECT_TRUE(client->isReady());
  for (const QString& name : kDevScripts) EXPECT_TRUE(QFileInfo::exists(include + name)) << name.toStdString();
  EXPECT_FALSE(QFileInfo::exists(include + "stale.jsx"));
  EXPECT_EQ(readText(include + "lumetra.jsx"), "// lumetra\n");
  const QString base = readText(include + "ps.jsx");
  EXPECT_TRUE(base.startsWith("#include \"" + include + "json2.js\"\n#include \"" + include + "run.jsx\"\n"));
  EXPECT_EQ(filesFolderEntries(), QStringList({"bin37_debug"}));
}

TEST_F(ProvisioningTest, OnceReadyAWindowNeverProvisionsAgain) {
  putDevAssets();
  auto client = makeClient();
  ASSERT_TRUE(run(client->checkEnvAndDownload()));
  putAsset("run.jsx", "// changed\n");
  EXPECT_TRUE(run(client->checkEnvAndDownload()));
  EXPECT_EQ(readText(client->getIncludeFolder() + "run.jsx"), "// run\n");

  // A second window provisions for itself and replaces the folder whole.
  base::WindowScope secondWindow(1);
  AssetX::setRoot(assets_.path());
  auto second = makeClient();
  EXPECT_TRUE(run(second->checkEnvAndDownload()));
  EXPECT_EQ(readText(second->getIncludeFolder() + "run.jsx"), "// changed\n");
}

TEST_F(ProvisioningTest, DevelopmentScriptsComeFromBesideTheProgramNotTheCurrentFolder) {
  putDevAssets();
  // The folder the window happens to be started from holds scripts of its own.
  QTemporaryDir work;
  writeText(work.path() + "/jsx/utils.js", "// from the current folder\n");
  // Beside this program, as the build puts the scripts beside lumetra; gone again after the test.
  const QString beside = QCoreApplication::applicationDirPath() + "/jsx/";
  struct RemoveAfter {
    QString folder;
    ~RemoveAfter() { QDir(folder).removeRecursively(); }
  } cleanup{beside};
  writeText(beside + "run.jsx", "// beside the program\n");

  const QString savedCwd = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(work.path()));
  auto client = makeClient();
  const QString resolved = PSClient::getIncludeSourceFolder();
  const bool ok = run(client->checkEnvAndDownload());
  QDir::setCurrent(savedCwd);
  EXPECT_EQ(resolved, beside);
  ASSERT_TRUE(ok);
  EXPECT_EQ(readText(client->getIncludeFolder() + "run.jsx"), "// beside the program\n");
  EXPECT_EQ(readText(client->getIncludeFolder() + "utils.js"), "// utils\n");
  EXPECT_EQ(readText(client->getIncludeFolder() + "json2.js"), "// json2\n");
}

TEST_F(ProvisioningTest, AFailedProvisioningKeepsTheWorkingFolderAndIsTriedAgain) {
  putDevAssets();
  {
    base::WindowScope otherWindow(1);
    AssetX::setRoot(assets_.path());
    ASSERT_TRUE(run(makeClient()->checkEnvAndDownload()));
  }
  QFile::remove(assets_.path() + "/assets/text/run.jsx");
  auto client = makeClient();
  EXPECT_FALSE(run(client->checkEnvAndDownload()));
  EXPECT_FALSE(client->isReady());
  // The other window's scripts are still in place, and no half-made folder is left behind.
  EXPECT_EQ(readText(client->getIncludeFolder() + "run.jsx"), "// run\n");
  EXPECT_EQ(filesFolderEntries(), QStringList({"bin20_debug"}));

  putAsset("run.jsx", "// back\n");
  EXPECT_TRUE(run(client->checkEnvAndDownload()));
  EXPECT_EQ(readText(client->getIncludeFolder() + "run.jsx"), "// back\n");
}

TEST_F(ProvisioningTest, WaitsForAnotherWindowHoldingTheIncludeFolder) {
  putDevAssets();
  auto client = makeClient(PSClientTimings{.includeLockWaitMs = kWaitMs, .includeLockRetryMs = 10});
  QDir().mkpath(appData() + "/files");
  auto otherWindow = std::make_unique<QLockFile>(appData() + "/files/bin20_debug.lock");
  ASSERT_TRUE(otherWindow->tryLock(0));

  auto checking = client->checkEnvAndDownload();
  // While the lock is held nothing is written, however long the other window takes.
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  EXPECT_FALSE(QFileInfo::exists(client->getIncludeFolder()));
  otherWindow.reset();
  EXPECT_TRUE(run(std::move(checking)));
  EXPECT_TRUE(QFileInfo::exists(client->getIncludeFolder() + "ps.jsx"));
}

TEST_F(ProvisioningTest, GivesUpWhenTheIncludeFolderStaysLocked) {
  putDevAssets();
  auto client = makeClient(PSClientTimings{.includeLockWaitMs = 50, .includeLockRetryMs = 10});
  QDir().mkpath(appData() + "/files");
  QLockFile otherWindow(appData() + "/files/bin20_debug.lock");
  ASSERT_TRUE(otherWindow.tryLock(0));
  EXPECT_FALSE(run(client->checkEnvAndDownload()));
  EXPECT_FALSE(QFileInfo::exists(client->getIncludeFolder()));
}

class ReleaseProvisioningTest : public ProvisioningTest {
 protected:
  void SetUp() override {
    ProvisioningTest::SetUp();
    BuildConfig::mutableForTests().isReleaseMode = true;
    login_->jsx_list = {"json2.js", "ps.jsx", "run.jsx"};
    login_->version_jsx = 21;
    baseScript_ = scramble(QString::fromUtf8(baseScriptTemplate())).toUtf8();
    hostAll();
  }
  void hostAll() {
    hostScript(Utils::hash("json2.js"), "// json2 v21\n");
    hostScript(Utils::hash("ps.jsx"), baseScript_);
    hostScript(Utils::hash("run.jsx"), "// run v21\n");
  }
  QByteArray baseScript_;
};

TEST_F(ReleaseProvisioningTest, NewerScriptsAreDownloadedWithTheirSignatures) {
  auto client = makeClient();
  EXPECT_EQ(client->mainJSX(), Utils::hash("ps.jsx"));
  EXPECT_TRUE(run(client->checkEnvAndDownload()));

  const QString include = includeFolder("bin21/");
  EXPECT_EQ(client->getIncludeFolder(), include);
  EXPECT_EQ(readText(include + Utils::hash("run.jsx")), "// run v21\n");
  const QString runPath =
      QStringLiteral("/jsx/release/%1/%2").arg(BuildConfig::get().appVersion).arg(Utils::hash("run.jsx"));
  const auto requests = host_.requestsTo(runPath);
  ASSERT_EQ(requests.size(), 1);
  EXPECT_EQ(requests[0].query.toString(), "v=21");
  ASSERT_EQ(host_.requestsTo(runPath + ".sig").size(), 1);
  EXPECT_EQ(host_.requestsTo(runPath + ".sig")[0].query.toString(), "v=21");

  // The stored base script stays scrambled; the runner unscrambles it when it builds a command.
  EXPECT_EQ(readText(include + client->mainJSX()).toUtf8(), baseScript_);
  const QString script = run(client->runJSX(EnumPSCmd::pushImage));
  EXPECT_TRUE(script.startsWith("#include \"json2.js\""));
  EXPECT_TRUE(script.endsWith("</p>;\n \n RunPushImage() \n"));
}

TEST_F(ReleaseProvisioningTest, TestServiceDownloadsFromTheDebugFolder) {
  BuildConfig::mutableForTests().testService = true;
  const QString folder = QStringLiteral("/jsx/debug/%1/").arg(BuildConfig::get().appVersion);
  for (const QString& name : login_->jsx_list) {
    const QByteArray script = "// debug " + name.toUtf8();
    host_.route("GET", folder + Utils::hash(name), fake_http::FakeReply::bytes(script));
    host_.route("GET", folder + Utils::hash(name) + ".sig",
                fake_http::FakeReply::text(key_.signatureText(Utils::hash(name), 21, script)));
  }
  auto client = makeClient();
  EXPECT_TRUE(run(client->checkEnvAndDownload()));
  EXPECT_EQ(readText(client->getIncludeFolder() + Utils::hash("run.jsx")), "// debug run.jsx");
}

TEST_F(ReleaseProvisioningTest, AScriptWithoutAValidSignatureFailsTheProvisioning) {
  struct Case {
    const char* what;
    std::function<void()> arrange;
  };
  const QString runName = Utils::hash("run.jsx");
  const QString json2Name = Utils::hash("json2.js");
  const QByteArray runScript = "// run v21\n";
  const QString sigPath = QStringLiteral("/jsx/release/%1/%2.sig").arg(BuildConfig::get().appVersion).arg(runName);
  SigningKey stranger;
  const Case cases[] = {
      {"signed by another key",
       [&] { hostScript(runName, runScript, stranger.signatureText(runName, 21, runScript)); }},
      {"signature of other bytes",
       [&] { hostScript(runName, runScript, key_.signatureText(runName, 21, "// run v22\n")); }},
      {"signed for another name",
       [&] { hostScript(runName, runScript, key_.signatureText(json2Name, 21, runScript)); }},
      {"two signed scripts swapped",
       [&] {
         hostScript(runName, "// json2 v21\n", key_.signatureText(json2Name, 21, "// json2 v21\n"));
         hostScript(json2Name, runScript, key_.signatureText(runName, 21, runScript));
       }},
      {"an older version's signed script",
       [&] { hostScript(runName, runScript, key_.signatureText(runName, 20, runScript)); }},
      {"signed over the bytes alone", [&] { hostScript(runName, runScript, key_.signRaw(runScript)); }},
      {"a signed script beyond the script size",
       [&] {
         const QByteArray huge = "//" + QByteArray(netx_wrapper::NetXAbsRequest::kMaxScriptAnswerBytes, ' ') + "\n";
         hostScript(runName, huge, key_.signatureText(runName, 21, huge));
       }},
      {"no signature published", [&] { host_.route("GET", sigPath, fake_http::FakeReply::text("", 404)); }},
      {"script missing", [&] { host_.route("GET", sigPath.chopped(4), fake_http::FakeReply::text("", 404)); }},
      {"no key built in",
       [&] {
         hostScript(runName, "// run v21\n");
         BuildConfig::mutableForTests().jsxSigningPublicKey.clear();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    host_.clearRoutes();
    BuildConfig::mutableForTests().jsxSigningPublicKey = key_.publicKeyBase64();
    hostAll();
    c.arrange();
    base::WindowScope window(7);
    auto client = makeClient();
    EXPECT_FALSE(run(client->checkEnvAndDownload()));
    EXPECT_FALSE(QFileInfo::exists(client->getIncludeFolder()));
    EXPECT_TRUE(filesFolderEntries().isEmpty()) << filesFolderEntries().join(", ").toStdString();
  }
}

TEST_F(ReleaseProvisioningTest, AnnouncedVersionNotAboveTheBuiltInOneUsesTheAssets) {
  login_->version_jsx = 20;
  putAsset(Utils::hash("json2.js"), "// json2 asset\n");
  putAsset(Utils::hash("ps.jsx"), scramble("#include \"json2.js\"\nvar x = '${pid}';").toUtf8());
  putAsset(Utils::hash("run.jsx"), "// run asset\n");
  auto client = makeClient();
  EXPECT_TRUE(run(client->checkEnvAndDownload()));
  EXPECT_EQ(client->getIncludeFolder(), includeFolder("bin20/"));
  EXPECT_EQ(readText(client->getIncludeFolder() + Utils::hash("run.jsx")), "// run asset\n");
  EXPECT_TRUE(host_.requests().isEmpty());
}

TEST_F(ReleaseProvisioningTest, ChecksStartedTogetherShareOneProvisioning) {
  auto client = makeClient();
  auto first = client->checkEnvAndDownload();
  auto second = client->checkEnvAndDownload();
  EXPECT_TRUE(run(std::move(second)));
  EXPECT_TRUE(run(std::move(first)));
  for (const QString& name : login_->jsx_list)
    EXPECT_EQ(
        host_.requestsTo(QStringLiteral("/jsx/release/%1/%2").arg(BuildConfig::get().appVersion).arg(Utils::hash(name)))
            .size(),
        1)
        << name.toStdString();
  EXPECT_EQ(filesFolderEntries(), QStringList({"bin21"}));
}

}  // namespace
}  // namespace ps_test
