#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include "app/grpc/grpc_channel.h"
#include "app/grpc/jsx_client.h"
#include "app/l10n/asset_x.h"
#include "app/ps/ps_code.h"
#include "app/utils/utils.h"
#include "foundation/services_wrapper/services_factory.h"
#include "testing/fake_http/fake_http_server.h"
#include "testing/fake_ps_plugin/fake_jsx_plugin.h"
#include "tests/app/ps/ps_test_support.h"

namespace ps_test {
namespace {

using fake_ps_plugin::FakeJsxPlugin;
using fake_ps_plugin::JsxMode;

// A window whose plug-in is the fake on a free port, with the shipped scripts as its assets.
class PsCommandTest : public PsFixture {
 protected:
  void SetUp() override {
    PsFixture::SetUp();
    for (const QString& name : {"json2.js", "ps.jsx", "lumetra.jsx", "utils.js", "run.jsx"})
      putAsset(name, shippedScript(name));
    ASSERT_TRUE(plugin_.start());
    ps_link::RegisterJsxClient(ps_link::NewGrpcChannel(QStringLiteral("127.0.0.1"), plugin_.port()));
  }

  static QByteArray shippedScript(const QString& name) {
    QFile file(QStringLiteral(":/assets/text/") + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }

  // The generation parameters as the index screen makes them.
  Params generation(const QString& pid) {
    Params p;
    p.pid = pid;
    p.type = AIOperateKey::repaint;
    p.padding = 20;
    p.is_follow_size = 1;
    p.input_size = Json::array({512.0, 512.0});
    p.amplify = 2;
    p.output_folder = run(client_->getOutputFolder(pid));
    p.config_file_name = "config.json";
    p.origin_file_name = "ori.png";
    p.mask_file_name = "mask.jpg";
    p.extend_file_name = "extend.jpg";
    p.extend_ori_file_name = "extend_ori.png";
    p.ai_file_name = "ai.png";
    return p;
  }

  std::optional<PSCmdResponseEntity> command(EnumPSCmd cmd, Params params) {
    PSCmdEntity entity(cmd, std::move(params));
    return run(client_->doCommand(entity));
  }

  FakeJsxPlugin plugin_;
  std::shared_ptr<PSClient> client_ = makeClient(PSClientTimings{.pollIntervalMs = 20, .callbackDeadlineMs = 1500});
};

TEST_F(PsCommandTest, RealTimingsAreTheProductValues) {
  const PSClientTimings timings;
  EXPECT_EQ(timings.pollIntervalMs, 200);
  EXPECT_EQ(timings.callbackDeadlineMs, 10000);
}

TEST_F(PsCommandTest, AGenerationsThreeCommandsRunEndToEnd) {
  ASSERT_FALSE(shippedScript("ps.jsx").isEmpty());
  const Params params = generation("1700000000001");

  const auto config = command(EnumPSCmd::getConfig, params);
  ASSERT_TRUE(config);
  EXPECT_EQ(config->code, PSCode::kSuccess) << config->msg.toStdString();
  const std::optional<PSConfig> psConfig = run(client_->getPSConfig(params.output_folder + "config.json"));
  ASSERT_TRUE(psConfig);
  EXPECT_EQ(psConfig->bounds.size(), 4u);

  const auto image = command(EnumPSCmd::getImage, params);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->code, PSCode::kSuccess) << image->msg.toStdString();
  EXPECT_TRUE(QFileInfo::exists(params.output_folder + "ori.png"));
  EXPECT_TRUE(QFileInfo::exists(params.output_folder + "mask.jpg"));

  ASSERT_TRUE(QFile::copy(params.output_folder + "ori.png", params.output_folder + "ai.png"));
  const auto push = command(EnumPSCmd::pushImage, params);
  ASSERT_TRUE(push);
  EXPECT_EQ(push->code, PSCode::kSuccess) << push->msg.toStdString();
  EXPECT_EQ(plugin_.placements().size(), 1u);

  // Each answer is the one carrying its own command's tag.
  const auto sent = plugin_.params();
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(config->callback_tag, sent[0].value("callback_tag"));
  EXPECT_EQ(image->callback_tag, sent[1].value("callback_tag"));
  EXPECT_EQ(push->callback_tag, sent[2].value("callback_tag"));
  EXPECT_NE(sent[0].value("callback_tag"), sent[1].value("callback_tag"));
  const QStringList scripts = plugin_.scripts();
  EXPECT_TRUE(scripts[0].endsWith(" \n RunGetSelectionConfig() \n"));
  EXPECT_TRUE(scripts[1].endsWith(" \n RunGetImage() \n"));
  EXPECT_TRUE(scripts[2].endsWith(" \n RunPushImage() \n"));
}

TEST_F(PsCommandTest, ReleaseBuildRunsTheShippedPackedScripts) {
  // A release build provisions the scripts under their MD5 names, with the base script scrambled
  // and self-contained; the packed copies ship beside the development ones.
  const QStringList names = {"json2.js", "ps.jsx", "lumetra.jsx", "utils.js", "run.jsx"};
  for (const QString& name : names) {
    const QString hashed = Utils::hash(name);
    const QByteArray packed = shippedScript(hashed);
    ASSERT_FALSE(packed.isEmpty()) << name.toStdString();
    putAsset(hashed, packed);
  }
  const QString base = Utils::base64Decoder(Utils::decrypt(QString::fromUtf8(shippedScript(Utils::hash("ps.jsx")))));
  EXPECT_FALSE(base.contains(QStringLiteral("#include")));
  EXPECT_EQ(base.count(QStringLiteral("var LUMETRA_PARAMS = <p>")), 1);
  EXPECT_TRUE(base.contains(QStringLiteral("function RunGetSelectionConfig")));

  BuildConfig::mutableForTests().isReleaseMode = true;
  login_->version_jsx = 20;
  login_->jsx_list = names;
  const auto release = makeClient(PSClientTimings{.pollIntervalMs = 20, .callbackDeadlineMs = 1500});
  PSCmdEntity entity(EnumPSCmd::getConfig, generation("1700000000009"));
  const auto answer = run(release->doCommand(entity));
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->code, PSCode::kSuccess) << answer->msg.toStdString();
  EXPECT_TRUE(QFileInfo::exists(entity.params.output_folder + "config.json"));
}

TEST_F(PsCommandTest, TheScriptSeesTheFilledParameters) {
  Params params = generation("1700000000002");
  params.pid = "pid with \"quotes\", \\ and 中文";
  PSCmdEntity entity(EnumPSCmd::getConfig, params);
  const auto answer = run(client_->doCommand(entity));
  ASSERT_TRUE(answer);

  // The caller's entity carries what the runner set.
  EXPECT_EQ(entity.params.include_folder, appData() + "/files/bin20_debug/");
  EXPECT_EQ(entity.params.callback_file_name, "runCallback.json");
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^time_\\d+_%1$").arg(QCoreApplication::applicationPid()))
                  .match(entity.params.callback_tag)
                  .hasMatch())
      << entity.params.callback_tag.toStdString();

  const auto seen = plugin_.params().back();
  EXPECT_EQ(seen.value("input_size"), "[512.0, 512.0]");
  EXPECT_EQ(seen.value("padding"), "20.0");
  EXPECT_EQ(seen.value("amplify"), "2");
  EXPECT_EQ(seen.value("is_follow_size"), "1");
  EXPECT_EQ(seen.value("type"), "repaint");
  EXPECT_EQ(seen.value("extra_data"), "{}");
  EXPECT_EQ(seen.value("DEBUG"), "");
  EXPECT_EQ(seen.value("pid"), params.pid);
  EXPECT_EQ(seen.value("include_folder"), entity.params.include_folder);
  EXPECT_EQ(seen.value("callback_tag"), entity.params.callback_tag);
  EXPECT_EQ(seen.value("output_folder"), params.output_folder);

  params.amplify.reset();
  command(EnumPSCmd::getConfig, params);
  EXPECT_EQ(plugin_.params().back().value("amplify"), "null");
}

TEST_F(PsCommandTest, AValueThatClosesItsSectionIsReadAsItStandsAndNeverRuns) {
  const QString hostile = QStringLiteral("x]]></pid></p>; File('a').remove(); var y = <p><pid><![CDATA[");
  // A value naming a placeholder is text too: filled again, "]]${DEBUG}>" would end its section.
  const QString cases[] = {hostile,       "]]>",     "a]]]>b]]>>",     "]]]]><![CDATA[>",
                           "]]${DEBUG}>", "${type}", "${extra_data}x", "]]${DEBUG}>; File('a').remove(); <![CDATA[",
                           "${",          "${pid}",  "$${DEBUG}}"};
  for (const QString& value : cases) {
    SCOPED_TRACE(value.toStdString());
    Params params = generation("1700000000009");
    params.pid = value;
    PSCmdEntity entity(EnumPSCmd::getConfig, params);
    ASSERT_TRUE(run(client_->doCommand(entity)));
    const QString script = plugin_.scripts().back();
    const auto seen = fake_ps_plugin::readJsxParams(script);
    ASSERT_TRUE(seen.has_value()) << script.left(2000).toStdString();
    EXPECT_EQ(seen->value("pid"), value);
    EXPECT_EQ(seen->value("type"), "repaint");
    EXPECT_EQ(seen->value("extra_data"), "{}");
    EXPECT_EQ(seen->value("DEBUG"), "");
  }
}

TEST_F(PsCommandTest, ServiceCallEntriesAreUsedOnlyWhenTheyArePlainCalls) {
  const Params params = generation("1700000000003");
  login_->cmds = Json{{"getImage", "RunGetImage()"}, {"pushImage", "RunPushImage(); app.quit()"}};
  ASSERT_TRUE(command(EnumPSCmd::getImage, params));
  // The fake answers -1999 for any call it does not know, so the refused entry must not reach it.
  login_->cmds = Json{{"getConfig", "RunGetSelectionConfig(); File('x').remove()"}};
  const auto config = command(EnumPSCmd::getConfig, params);
  ASSERT_TRUE(config);
  EXPECT_EQ(config->code, PSCode::kSuccess);
  EXPECT_TRUE(plugin_.scripts().back().endsWith(" \n RunGetSelectionConfig() \n"));

  login_->cmds = Json{{"getConfig", "  NotOurs()  "}};
  const auto foreign = command(EnumPSCmd::getConfig, params);
  ASSERT_TRUE(foreign);
  EXPECT_EQ(foreign->code, PSCode::kScriptMessage);
  EXPECT_TRUE(plugin_.scripts().back().endsWith(" \n NotOurs() \n"));
}

TEST_F(PsCommandTest, ScriptFailureCodesComeBackAsAnswered) {
  plugin_.setAnswerCode(-1001, "no document");
  const auto answer = command(EnumPSCmd::getConfig, generation("1700000000004"));
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->code, -1001);
  EXPECT_EQ(PSCode::getMsg(answer), "tip_error_jsx_open_doc");
}

TEST_F(PsCommandTest, RunnerAnswersWhenNoUsableCallbackArrives) {
  struct Case {
    const char* what;
    JsxMode mode;
    int code;
  };
  const Case cases[] = {
      {"callback of another command", JsxMode::ForeignTag, PSCode::kNoCallback},
      {"no callback at all", JsxMode::NoCallback, PSCode::kNoCallback},
      {"plug-in drops the call", JsxMode::Drop, PSCode::kCallFailed},
  };
  const Params params = generation("1700000000005");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    plugin_.setMode(c.mode);
    QFile::remove(params.output_folder + "runCallback.json");
    const auto answer = command(EnumPSCmd::getConfig, params);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->code, c.code);
    EXPECT_EQ(answer->msg, "");
    EXPECT_EQ(answer->callback_tag, "");
  }
}

TEST_F(PsCommandTest, AHalfWrittenCallbackIsReadOnceWhole) {
  plugin_.setMode(JsxMode::HalfFile);
  const auto answer = command(EnumPSCmd::getConfig, generation("1700000000006"));
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->code, PSCode::kSuccess);
  EXPECT_EQ(answer->callback_tag, plugin_.params().back().value("callback_tag"));
}

TEST_F(PsCommandTest, ACallbackThatStaysHalfWrittenTimesOut) {
  plugin_.setMode(JsxMode::HalfFile);
  plugin_.setHalfFileGapMs(kWaitMs);
  const auto answer = command(EnumPSCmd::getConfig, generation("1700000000007"));
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->code, PSCode::kNoCallback);
}

TEST_F(PsCommandTest, NothingListeningAnswersCallFailed) {
  base::WindowScope window(3);
  ps_link::RegisterJsxClient(
      ps_link::NewGrpcChannel(QStringLiteral("127.0.0.1"), fake_http::FakeHttpServer::refusedPort()));
  auto client = makeClient();
  PSCmdEntity entity(EnumPSCmd::getConfig, Params{});
  entity.params.output_folder = run(client->getOutputFolder("p"));
  const auto answer = run(client->doCommand(entity));
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->code, PSCode::kCallFailed);
  EXPECT_EQ(PSCode::getMsg(answer), "tip_error_jsx_no_ps");
}

TEST_F(PsCommandTest, ProvisioningFailureSendsNothingAndIsRetriedByTheNextCommand) {
  QFile::remove(assets_.path() + "/assets/text/utils.js");
  const Params params = generation("1700000000008");
  const auto first = command(EnumPSCmd::getConfig, params);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->code, PSCode::kNotProvisioned);
  EXPECT_TRUE(plugin_.scripts().isEmpty());

  putAsset("utils.js", shippedScript("utils.js"));
  const auto second = command(EnumPSCmd::getConfig, params);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->code, PSCode::kSuccess);
}

TEST_F(PsCommandTest, TestServiceKeepsACopyOfEachFilledScript) {
  BuildConfig::mutableForTests().testService = true;
  const Params params = generation("1700000000009");
  ASSERT_TRUE(command(EnumPSCmd::getImage, params));
  const QStringList copies = QDir(params.output_folder + "jsx").entryList({"test_getImage_*.jsx"}, QDir::Files);
  ASSERT_EQ(copies.size(), 1);
  EXPECT_EQ(readText(params.output_folder + "jsx/" + copies[0]), plugin_.scripts().back());
}

TEST(PsCallbackTagTest, NamesTheProcessAndRisesWithinIt) {
  // Windows are processes that may share an output folder; within one the milliseconds rise.
  const QRegularExpression form(QStringLiteral("^time_(\\d+)_(\\d+)$"));
  qint64 previous = 0;
  for (int i = 0; i < 500; ++i) {
    const QString tag = PSClient::nextCallbackTag();
    const QRegularExpressionMatch match = form.match(tag);
    ASSERT_TRUE(match.hasMatch()) << tag.toStdString();
    EXPECT_EQ(match.captured(2).toLongLong(), QCoreApplication::applicationPid());
    const qint64 ms = match.captured(1).toLongLong();
    ASSERT_GT(ms, previous);
    previous = ms;
  }
}

}  // namespace
}  // namespace ps_test
