/*
 * Drives the app's API calls against the fake account service and checks both ends. It checks the
 * form fields each request carries, in order, and how each reply is read into its record. Common
 * parameters follow the call's own fields, except for login, which sends none. Service verdicts
 * and transport failures come back as envelopes with codes, while strict reading failures and
 * non-JSON bodies throw. It also covers text passed through unchanged, the choice of translation
 * target, a tool window merging main-window keys with its own values, and large pages, including
 * an owner destroyed while its page is read.
 */
#include "app/entity/strict_json.h"
#include "app/net/ai_apis.h"
#include "app/net/auth_apis.h"
#include "app/net/base_response.h"
#include "app/net/index_apis.h"
#include "app/net/prompt_apis.h"
#include "foundation/netx_wrapper/netx_body.h"
#include "tests/app/net/account_service_fixture.h"
#include "tests/foundation/netx_wrapper/netx_test_support.h"

using fake_account_service::Behaviour;
using fake_account_service::FakeAccountService;
using Fields = QList<QPair<QString, QString>>;

class ApiCallsTest : public AccountServiceFixture {
 protected:
  // Lists commonParams in the object's iteration order; string values go in as they are and
  // anything else as its JSON text, which is how the service sees them as form fields.
  Fields commonFields() const {
    Fields fields;
    const Json& common = NetXManager::current().commonParams;
    for (auto it = common.begin(); it != common.end(); ++it) {
      fields << qMakePair(QString::fromStdString(it.key()), it.value().is_string()
                                                                ? QString::fromStdString(it.value().get<std::string>())
                                                                : QString::fromStdString(it.value().dump()));
    }
    return fields;
  }
};

TEST_F(ApiCallsTest, AccountLoginSendsItsFieldsWithoutCommonParametersAndReadsTheRecord) {
  // Both values mix +, &, =, spaces and non-ASCII text, so any form-encoding slip shows in the
  // fields the service receives.
  const auto response = run(AuthApis::accountLogin("设计师+1@example.com", "p&ss=wo+rd 密码"));

  EXPECT_EQ(service.http().lastRequest().path, "/lumetra/api/user/login");
  EXPECT_EQ(service.lastFields(ApiPath::login),
            Fields({{"login_type", "1"}, {"account", "设计师+1@example.com"}, {"password", "p&ss=wo+rd 密码"}}));
  ASSERT_TRUE(response.isDataOK());
  EXPECT_EQ(response.msg, "success");
  const LoginEntity& login = *response.data;
  EXPECT_EQ(login.userInfo.token, "user-token-1");
  EXPECT_EQ(login.userInfo.code, "INV42");
  EXPECT_EQ(login.baseInfo.jsx_list, QStringList({"common.jsx", "export.jsx"}));
  EXPECT_EQ(login.qiniu_token.domain_dir, "lumetra/");
  ASSERT_EQ(login.mix_type.size(), 1u);
  EXPECT_EQ(login.mix_type[0].name, "水彩");
  ASSERT_EQ(login.prompt_type.size(), 1u);
  EXPECT_EQ(login.prompt_type[0].sub.at(0).id, 11);
  // Writing the record back must reproduce the service's data exactly, proving nothing was dropped
  // while reading.
  EXPECT_EQ(login.toJson(), FakeAccountService::defaultData(ApiPath::login));
}

TEST_F(ApiCallsTest, TokenLoginWithoutTokenSendsAnEmptyToken) {
  // Each login type sends its own field set, left empty here: Default sends login_type 999 with a
  // token, and Account sends 1 with account and password.
  run(AuthApis::login(EnumLoginType::Default));
  EXPECT_EQ(service.lastFields(ApiPath::login), Fields({{"login_type", "999"}, {"token", ""}}));
  run(AuthApis::login(EnumLoginType::Account));
  EXPECT_EQ(service.lastFields(ApiPath::login), Fields({{"login_type", "1"}, {"account", ""}, {"password", ""}}));
}

TEST_F(ApiCallsTest, IndexCallsSendTheirFieldsThenTheCommonParameters) {
  run(IndexApis::checkVersion());
  EXPECT_EQ(service.lastFields(ApiPath::checkVersion), commonFields());
  run(IndexApis::getForbiddenWord());
  EXPECT_EQ(service.lastFields(ApiPath::getForbiddenWord), commonFields());
  run(IndexApis::getQiniuConfig());
  EXPECT_EQ(service.lastFields(ApiPath::getQiniuToken), commonFields());
  run(IndexApis::getMixStyleList(5));
  // The call's own fields come first, then the common parameters.
  EXPECT_EQ(service.lastFields(ApiPath::mixStyleList), Fields({{"tid", "5"}, {"page", "1"}}) + commonFields());
  run(AIApis::delAITask("task-9"));
  EXPECT_EQ(service.lastFields(ApiPath::aiTaskDel), Fields({{"task_id", "task-9"}}) + commonFields());
}

TEST_F(ApiCallsTest, IndexCallsReadTheirRecords) {
  const auto version = run(IndexApis::checkVersion());
  ASSERT_TRUE(version.isDataOK());
  EXPECT_EQ(version.data->toJson(), FakeAccountService::defaultData(ApiPath::checkVersion));

  const auto words = run(IndexApis::getForbiddenWord());
  ASSERT_TRUE(words.isDataOK());
  EXPECT_EQ(words.data->word, QStringList({"坏词", "badword"}));
  // The forbidden words must never be copied into the log.
  EXPECT_TRUE(logLines().filter("坏词").isEmpty()) << "the word list stays out of the log";

  const auto qiniu = run(IndexApis::getQiniuConfig());
  ASSERT_TRUE(qiniu.isDataOK());
  EXPECT_EQ(qiniu.data->qiniu_token.token, "upload-token");
  EXPECT_EQ(qiniu.data->qiniu_token.expired, 1893456000);

  const auto styles = run(IndexApis::getMixStyleList(5));
  ASSERT_TRUE(styles.isDataOK());
  EXPECT_EQ(styles.data->toJson(), FakeAccountService::defaultData(ApiPath::mixStyleList));

  const auto deleted = run(AIApis::delAITask("task-9"));
  EXPECT_TRUE(deleted.isOK());
}

TEST_F(ApiCallsTest, ServiceVerdictAndTransportFailureReachTheCallerAsEnvelopes) {
  // A service verdict of code 0 makes the call fail without data, and the call still returns
  // instead of throwing.
  service.answer(ApiPath::login, Behaviour::wrong);
  const auto wrong = run(AuthApis::accountLogin("a", "b"));
  EXPECT_EQ(wrong.code, 0);
  EXPECT_EQ(wrong.msg, "wrong");
  EXPECT_FALSE(wrong.isOK());
  EXPECT_FALSE(wrong.data.has_value());

  service.answer(ApiPath::login, Behaviour::refuse);
  const auto refused = run(AuthApis::accountLogin("a", "b"));
  // A refused reply and an unreachable service both come back as code -11111 instead of an
  // exception.
  EXPECT_EQ(refused.code, -11111);
  EXPECT_EQ(refused.msg, "res is null");
  EXPECT_FALSE(refused.isOK());

  service.stop();
  const auto down = run(IndexApis::checkVersion());
  EXPECT_EQ(down.code, -11111);
  EXPECT_FALSE(down.isDataOK());
}

TEST_F(ApiCallsTest, DataThatAStrictReaderRefusesFailsTheCall) {
  // A missing field, a number sent as a string, a list item lacking what its record needs, and a
  // non-string in a string list each make the strict reader throw.
  Json login = FakeAccountService::defaultData(ApiPath::login);
  login.erase("mix_type");
  service.setData(ApiPath::login, login);
  EXPECT_THROW(run(AuthApis::accountLogin("a", "b")), RecordReadError);

  service.setData(ApiPath::promptList, Json{{"list", Json::array()}, {"page_size", "20"}});
  EXPECT_THROW(run(PromptApis::getPromptList(1, 1)), RecordReadError);

  service.setData(ApiPath::mixStyleList, Json{{"list", Json::array({Json{{"img", "a.png"}, {"id", 1}}})}});
  EXPECT_THROW(run(IndexApis::getMixStyleList(1)), RecordReadError);

  service.setData(ApiPath::getForbiddenWord, Json{{"word", Json::array({"ok", 3})}});
  EXPECT_THROW(run(IndexApis::getForbiddenWord()), RecordReadError);
}

TEST_F(ApiCallsTest, BodyThatIsNotJsonFailsTheCall) {
  service.setRawBody(ApiPath::checkVersion, "<html>maintenance</html>");
  // A body that is not JSON throws BadResponseError, which is distinct from the RecordReadError
  // thrown for JSON of the wrong shape.
  EXPECT_THROW(run(IndexApis::checkVersion()), BadResponseError);
}

TEST_F(ApiCallsTest, PromptAndSearchTextArriveUnchanged) {
  // Every character here is one that form encoding treats specially.
  const QString text = "a+b & c=d 100% 猫咪/?#";
  run(PromptApis::searchPrompt(text, 2));
  EXPECT_EQ(service.lastFields(ApiPath::promptSearch), Fields({{"search", text}, {"page", "2"}}) + commonFields());

  run(PromptApis::translatePrompt(text));
  EXPECT_EQ(service.lastFields(ApiPath::translate), Fields({{"text", text}, {"target_lang", "en"}}) + commonFields());
}

TEST_F(ApiCallsTest, TranslationTargetFollowsTheIdeographs) {
  const struct {
    const char* text;
    const char* target;
  } cases[] = {{"", "zh"}, {"a 猫", "en"}, {"just latin", "zh"}, {"ひらがな", "zh"}, {"龥", "en"}, {"一", "en"}};
  for (const auto& c : cases) {
    EXPECT_EQ(PromptApis::targetLangFor(QString::fromUtf8(c.text)), c.target) << c.text;
  }
  const auto response = run(PromptApis::translatePrompt(""));
  // target_lang is the second field, after text, and empty text asks for "zh".
  EXPECT_EQ(service.lastFields(ApiPath::translate).value(1), qMakePair(QString("target_lang"), QString("zh")));
  ASSERT_TRUE(response.isDataOK());
  EXPECT_EQ(response.data->translate, "a cat");
}

TEST_F(ApiCallsTest, ToolWindowSendsMainWindowKeysWithItsOwnValues) {
  Json mainParams = NetXManager::current().commonParams;  // windows, en_US, stored-token
  // Creating the scope makes it current, so NetXManager::current() now returns a separate manager
  // for this window.
  base::WindowScope tool(40);
  NetXManager& toolManager = NetXManager::current();
  toolManager.setOs(OsKind::mac);
  toolManager.setTokenSource([] { return QStringLiteral("tool-token"); });
  run(toolManager.initParams());
  // A main window that knows one key more than this one, ahead of the rest.
  Json fromMain = Json{{"channel", "main"}};
  // channel is inserted first, so the sent fields reveal that main's key order is kept, including
  // a key the tool window lacks.
  fromMain.update(mainParams);
  toolManager.setMainParamsSource([fromMain] { return answerWith(fromMain); });

  const auto response = run(PromptApis::getPromptList(11, 3));

  // Keys come from main in main's order, each value comes from the tool where it has one (mac,
  // tool-token), and the call's own fields follow last.
  EXPECT_EQ(service.lastFields(ApiPath::promptList),
            Fields({{"channel", "main"},
                    {"appversion", mainParams["appversion"].dump().c_str()},
                    {"version_name", mainParams["version_name"].get<std::string>().c_str()},
                    {"platform", "mac"},
                    {"os", "mac"},
                    {"lang", "en_US"},
                    {"token", "tool-token"},
                    {"tid", "11"},
                    {"page", "3"}}));
  ASSERT_TRUE(response.isDataOK());
  ASSERT_EQ(response.data->list.size(), 1u);
  EXPECT_EQ(response.data->list[0].key, "smile");
  EXPECT_EQ(response.data->list[0].name, "微笑");
  EXPECT_EQ(response.data->page_size, 20);
  // Makes the fixture's scope current again, so TearDown and later calls use the main manager.
  scope.makeCurrent();
}

TEST_F(ApiCallsTest, ToolWindowWithoutMainAnswerSendsItsOwnParametersAfterTheFields) {
  // With no answer from main, the window falls back to its own parameters, which follow the call's
  // fields.
  NetXManager::current().setMainParamsSource([] { return answerWith(std::nullopt); });
  run(PromptApis::getPromptList(11, 3));
  EXPECT_EQ(service.lastFields(ApiPath::promptList), Fields({{"tid", "11"}, {"page", "3"}}) + commonFields());
}

namespace {
// A page of `count` words in the order the record writes its keys, each carrying its place.
Json wordPage(int count) {
  Json list = Json::array();
  for (int i = 0; i < count; ++i) {
    list.push_back(
        Json{{"id", i}, {"level", i % 3}, {"key", "key " + std::to_string(i)}, {"name", "词 " + std::to_string(i)}});
  }
  return Json{{"list", std::move(list)}, {"page_size", count}};
}

// A view-like owner: its coroutine checks that it still lives after the call, as every owner does.
class WordPageOwner : public QObject {
 public:
  QCoro::Task<void> load(std::shared_ptr<bool> ended) {
    const QPointer<WordPageOwner> self(this);
    const BaseResponse<PromptWordList> answer = co_await PromptApis::getPromptList(11, 1);
    *ended = true;
    if (!self) co_return;
    if (answer.data) words = answer.data->list;
  }

  std::vector<PromptWordListItem> words;
};
}  // namespace

TEST_F(ApiCallsTest, ALargeWordPageIsReadWholeAndInOrder) {
  const Json page = wordPage(20'000);
  service.setData(ApiPath::promptList, page);
  // Tens of thousands of words take seconds in the sanitised build on a busy machine.
  const auto response = base::runToCompletion(PromptApis::getPromptList(11, 1), 120000);
  ASSERT_TRUE(response.isDataOK());
  EXPECT_EQ(response.data->toJson(), page);
}

TEST_F(ApiCallsTest, ALargeBrokenOrRefusedBodyFailsAsASmallOneDoes) {
  // Over 100 KiB of padding followed by a cut inside "data", so the body can never parse.
  const QByteArray cutShort = "{\"code\":1,\"pad\":\"" + QByteArray(100 * 1024, 'p') + "\",\"data\":{";
  service.setRawBody(ApiPath::promptList, cutShort);
  QString reason;
  // Parsing directly yields the reason text that the call's error must repeat word for word.
  ASSERT_FALSE(netx_wrapper::netx_body::parseJson(cutShort, &reason).has_value());
  try {
    run(PromptApis::getPromptList(11, 1));
    ADD_FAILURE() << "a broken body was read";
  } catch (const BadResponseError& error) {
    EXPECT_EQ(QString::fromUtf8(error.what()), "the answer is not JSON: " + reason);
  }

  // A word the strict reader refuses, at the end of a large page.
  Json page = wordPage(5'000);
  // One bad id after 5,000 good words still fails the whole call.
  page["list"].push_back(Json{{"id", "not a number"}, {"level", 0}, {"key", "k"}, {"name", "n"}});
  service.setData(ApiPath::promptList, page);
  EXPECT_THROW(run(PromptApis::getPromptList(11, 1)), RecordReadError);
}

TEST_F(ApiCallsTest, AnOwnerDestroyedWhileItsLargePageIsReadIsNotTouched) {
  service.setData(ApiPath::promptList, wordPage(5'000));
  auto owner = std::make_unique<WordPageOwner>();
  auto ended = std::make_shared<bool>(false);
  // The "ok url = " line for this path is logged once the answer has been decoded.
  const auto answerLogged = [this] { return logLines().filter("ok url = ").filter(ApiPath::promptList).size() == 1; };
  netx_test::WorkerPoolGate gate;

  base::launch(owner->load(ended), "a word page");
  // First the answer's decoding waits on the pool...
  ASSERT_TRUE(base::processEventsUntil(
      [&] { return !service.requestsTo(ApiPath::promptList).isEmpty() && !netx_test::hasLiveReply(); }, 20000));
  EXPECT_FALSE(answerLogged());
  // ...then, once that alone was let through, reading it into its records does.
  gate.open();
  // Opening and at once closing lets only the decoding through, while reading into records stays
  // held.
  gate.close();
  ASSERT_TRUE(base::processEventsUntil(answerLogged, 20000));
  // The coroutine has not resumed yet, because its records are still being read.
  EXPECT_FALSE(*ended);
  // The owner is destroyed while the page is being read.
  owner.reset();
  gate.open();
  // The coroutine resumes, sets ended, finds its owner gone and returns without writing words.
  EXPECT_TRUE(base::processEventsUntil([&] { return *ended; }, 20000));
}
