/*
 * Runs a local HTTP server that answers the account service's POST API paths under two folders
 * with JSON envelopes, and records requests for tests to read back. Each reply is chosen when the
 * request arrives, from that path's PathState: a behaviour, an optional delay and, for right
 * answers, a raw body, a set data body or the path's default data. pointBuildConfigHere writes the
 * server's current port into the build configuration, so it belongs after start.
 */
#include "testing/fake_account_service/fake_account_service.h"

#include <QUrl>

#include "app/global/build_config.h"
#include "app/global/constants.h"

namespace fake_account_service {
namespace {
// Every API path is routed and looked up under each folder, so /lumetra/<path> and
// /lumetra_test/<path> share one state.
const QStringList kFolders = {QStringLiteral("lumetra"), QStringLiteral("lumetra_test")};
// The real service answers its envelopes as text, which the client hands over undecoded.
const QByteArray kTextType = "text/html; charset=utf-8";

// The body holds code, msg and data: code 1 with "success" for right answers, code 0 with "wrong"
// for the wrong behaviour.
QByteArray envelope(int code, const QString& msg, const Json& data) {
  Json body = Json::object();
  body["code"] = code;
  body["msg"] = msg.toStdString();
  body["data"] = data;
  return QByteArray::fromStdString(body.dump());
}

// Default login payload; its qiniu_token object is reused as the getQiniuToken default, so both
// answers agree.
Json loginData() {
  return Json::parse(R"({
    "baseInfo": {"version_jsx": 21, "web_url": "https://web.example.test", "jsx_list": ["common.jsx", "export.jsx"],
                 "cmds": {"export": "export.jsx"}, "forbidden_word_v": 3},
    "qiniu_token": {"token": "upload-token", "expired": 1893456000, "domain_base": "https://files.example.test/",
                    "domain_dir": "lumetra/", "domain": "https://jsx.example.test/"},
    "server_time": 1765700000,
    "userInfo": {"token": "user-token-1", "uuid": "u-1", "code": "INV42", "create_time": 1700000000},
    "mix_type": [{"name": "水彩", "id": 5}],
    "prompt_type": [{"id": 1, "name": "人物", "sub": [{"id": 11, "name": "表情"}]}]
  })");
}
}  // namespace

FakeAccountService::FakeAccountService() {
  for (const QString& apiPath : apiPaths()) {
    for (const QString& folder : kFolders) {
      // The reply is looked up at request time through `this`, so answer, setData and the other
      // setters take effect on routes already registered.
      server_.route("POST", QLatin1Char('/') + folder + QLatin1Char('/') + apiPath,
                    [this, apiPath](const fake_http::RecordedRequest&) { return replyFor(apiPath); });
    }
  }
}

quint16 FakeAccountService::start(quint16 port) { return server_.start(port); }

void FakeAccountService::stop() { server_.stop(); }

QString FakeAccountService::hostAndPort() const { return QStringLiteral("127.0.0.1:%1").arg(server_.port()); }

void FakeAccountService::pointBuildConfigHere() const {
  BuildConfig& config = BuildConfig::mutableForTests();
  Json overrides = Json::object();
  overrides["domainRelease"] = hostAndPort().toStdString();
  overrides["domainDebug"] = hostAndPort().toStdString();
  overrides["accountServiceScheme"] = "http";
  config.applyOverrides(overrides);
}

QStringList FakeAccountService::apiPaths() {
  return {ApiPath::login,      ApiPath::checkVersion,     ApiPath::aiTaskSubmit,  ApiPath::aiTaskInfo,
          ApiPath::aiTaskDel,  ApiPath::getForbiddenWord, ApiPath::getQiniuToken, ApiPath::mixStyleList,
          ApiPath::promptList, ApiPath::translate,        ApiPath::promptSearch};
}

// A path with no default here, such as aiTaskDel, gets a null data field.
Json FakeAccountService::defaultData(const QString& apiPath) {
  const std::string path = apiPath.toStdString();
  if (path == ApiPath::login) return loginData();
  if (path == ApiPath::checkVersion) {
    return Json{{"version_name", "0.4.0"},
                {"version_value", 5},
                {"title", "新版本"},
                {"confirmText", "升级"},
                {"cancelText", "取消"},
                {"completeText", "完成"},
                {"md5", "0123456789abcdef0123456789abcdef"},
                {"url", "https://files.example.test/lumetra-0.4.0.zip"},
                {"infoCode", "fix"},
                {"forceUpdate", 0},
                {"loadData", true},
                {"needWifi", 0},
                {"type", 1}};
  }
  if (path == ApiPath::getForbiddenWord) return Json{{"word", Json::array({"坏词", "badword"})}};
  if (path == ApiPath::getQiniuToken) return Json{{"qiniu_token", loginData()["qiniu_token"]}};
  if (path == ApiPath::mixStyleList) {
    return Json{
        {"list",
         Json::array(
             {Json{{"img", "style_1.png"}, {"res_version", 2}, {"id", 101}, {"extra_data", Json{{"weight", 0.8}}}}})}};
  }
  if (path == ApiPath::promptList || path == ApiPath::promptSearch) {
    return Json{{"list", Json::array({Json{{"id", 7}, {"level", 1}, {"name", "微笑"}, {"key", "smile"}}})},
                {"page_size", 20}};
  }
  if (path == ApiPath::translate) return Json{{"translate", "a cat"}};
  if (path == ApiPath::aiTaskSubmit) return Json{{"task_id", "task-1"}, {"output_name", "out-1"}};
  if (path == ApiPath::aiTaskInfo) return Json{{"task_id", "task-1"}, {"status", 1}};
  return Json();
}

// states_[apiPath] makes a default PathState on first use, so behaviour, delay and bodies can be
// set in any order.
void FakeAccountService::answer(const QString& apiPath, Behaviour behaviour) { states_[apiPath].behaviour = behaviour; }

void FakeAccountService::setDelayMs(const QString& apiPath, int delayMs) { states_[apiPath].delayMs = delayMs; }

// Sets the right behaviour and clears any raw body, since behaviourReply prefers a raw body; the
// envelope is encoded now, so later changes to `data` are not seen.
void FakeAccountService::setData(const QString& apiPath, Json data) {
  PathState& state = states_[apiPath];
  state.behaviour = Behaviour::right;
  state.rawBody.reset();
  state.dataBody = envelope(1, QStringLiteral("success"), data);
}

// Leaves dataBody in place, but the raw body wins while it is set, and it goes out with the given
// HTTP status.
void FakeAccountService::setRawBody(const QString& apiPath, QByteArray body, int status) {
  PathState& state = states_[apiPath];
  state.behaviour = Behaviour::right;
  state.rawBody = std::move(body);
  state.status = status;
}

fake_http::FakeReply FakeAccountService::replyFor(const QString& apiPath) const {
  const auto it = states_.find(apiPath);
  // A path never configured answers as a default PathState, and this const method inserts nothing
  // into states_.
  static const PathState kUnset;
  const PathState& state = it == states_.end() ? kUnset : it->second;
  // The delay is applied to whatever reply the behaviour chose.
  return behaviourReply(apiPath, state).after(state.delayMs);
}

fake_http::FakeReply FakeAccountService::behaviourReply(const QString& apiPath, const PathState& state) {
  switch (state.behaviour) {
    case Behaviour::stall:
      return fake_http::FakeReply::stall();
    case Behaviour::refuse:
      return fake_http::FakeReply::drop();
    case Behaviour::wrong:
      return fake_http::FakeReply::text(envelope(0, QStringLiteral("wrong"), Json()), 200, kTextType);
    case Behaviour::right:
      break;
  }
  // Precedence: raw body with its own status, then data from setData, then the path's default
  // data; each is sent as text with kTextType.
  if (state.rawBody) return fake_http::FakeReply::text(*state.rawBody, state.status, kTextType);
  if (state.dataBody) return fake_http::FakeReply::text(*state.dataBody, 200, kTextType);
  return fake_http::FakeReply::text(envelope(1, QStringLiteral("success"), defaultData(apiPath)), 200, kTextType);
}

// Decodes a URL-encoded form: pairs split on '&', key and value split on the first '=', and '+'
// becomes a space before percent-decoding. E.g. "a=1+2&b&c=d=e" gives ("a","1 2"), ("b","") and
// ("c","d=e"). An empty body returns no fields, not one empty pair.
QList<QPair<QString, QString>> FakeAccountService::decodeForm(const QByteArray& body) {
  const auto decode = [](QByteArray part) {
    part.replace('+', ' ');
    return QUrl::fromPercentEncoding(part);
  };
  QList<QPair<QString, QString>> fields;
  if (body.isEmpty()) return fields;
  for (const QByteArray& pair : body.split('&')) {
    const qsizetype eq = pair.indexOf('=');
    fields.append(eq < 0 ? qMakePair(decode(pair), QString())
                         : qMakePair(decode(pair.left(eq)), decode(pair.mid(eq + 1))));
  }
  return fields;
}

// Keeps recorded order and matches the path under either folder; the HTTP method is not checked.
QList<fake_http::RecordedRequest> FakeAccountService::requestsTo(const QString& apiPath) const {
  QList<fake_http::RecordedRequest> out;
  for (const auto& request : server_.requests()) {
    for (const QString& folder : kFolders) {
      if (request.path == QLatin1Char('/') + folder + QLatin1Char('/') + apiPath) out << request;
    }
  }
  return out;
}

QList<QPair<QString, QString>> FakeAccountService::lastFields(const QString& apiPath) const {
  const auto requests = requestsTo(apiPath);
  // Fields of the newest request to the path, or none if it was never called.
  return requests.isEmpty() ? QList<QPair<QString, QString>>{} : decodeForm(requests.last().body);
}

// Keys in body order, with duplicates kept.
QStringList FakeAccountService::lastFieldKeys(const QString& apiPath) const {
  QStringList keys;
  for (const auto& field : lastFields(apiPath)) keys << field.first;
  return keys;
}

}  // namespace fake_account_service
