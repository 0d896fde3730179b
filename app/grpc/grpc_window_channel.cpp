/*
 * Implements a tool window's requests to the main window as onEvent calls on the PsEvent client
 * from the services factory, each sending a request name and reading one key of the JSON answer.
 * request turns a failed call into nothing, and each method maps that to its default. An answer
 * that lacks the key throws WindowChannelError, and a list element the record cannot read throws
 * the record's error. sendAliLog is launched and not awaited.
 */
#include "app/grpc/grpc_window_channel.h"

#include "app/grpc/ps_event_client.h"
#include "app/manager/art_style_manager.h"
#include "foundation/base/async.h"
#include "foundation/base/json_limits.h"
#include "foundation/services_wrapper/services_factory.h"

namespace ps_link {
namespace {
// The value under `key` of the main window's answer, or nothing when the call failed.
QCoro::Task<std::optional<Json>> request(QString name, QString data = QString()) {
  // The client is looked up from the services factory on every call, not cached.
  std::shared_ptr<PsEvent> client = services_factory::ofShared<PsEvent>();
  const std::optional<OnEventResponse> response = co_await client->onEvent(name, data);
  if (!response) co_return std::nullopt;
  // Whatever this returns is checked by field, which throws unless the value is an object that
  // holds the key.
  co_return base::parseJsonOrDiscarded(response->msg());
}

// The answer must be an object containing key; the value is returned by copy.
Json field(const Json& body, const char* key, const QString& name) {
  if (!body.is_object() || !body.contains(key)) {
    throw WindowChannelError(
        QStringLiteral("%1: the main window's answer lacks \"%2\"").arg(name, QString::fromLatin1(key)).toStdString());
  }
  return body[key];
}

// Each element through the record's strict reader; a failed read raises to the caller.
template <class Record>
std::vector<Record> records(const Json& list, const char* key, const QString& name) {
  if (!list.is_array()) {
    throw WindowChannelError(QStringLiteral("%1: \"%2\" in the main window's answer is not a list")
                                 .arg(name, QString::fromLatin1(key))
                                 .toStdString());
  }
  std::vector<Record> out;
  out.reserve(list.size());
  // Elements are read in order, and the first one that throws aborts the whole list, so a partial
  // list is never returned.
  for (const Json& element : list) out.push_back(Record::fromJson(element));
  return out;
}

QCoro::Task<void> sendAliLogCall(QString data) {
  std::shared_ptr<PsEvent> client = services_factory::ofShared<PsEvent>();
  // Only name and data are sent; the answer, or its absence, is ignored.
  co_await client->onEvent(QStringLiteral("sendAliLog"), data);
}
}  // namespace

// For example, aliLogData("open", std::nullopt) gives {"e": "open", "ev": null}.
Json GrpcWindowChannel::aliLogData(const QString& e, const std::optional<QString>& ev) {
  Json data = Json::object();
  data["e"] = e.toStdString();
  data["ev"] = ev ? Json(ev->toStdString()) : Json(nullptr);
  return data;
}

void GrpcWindowChannel::sendAliLog(const QString& e, const std::optional<QString>& ev) {
  // The JSON is serialised before launch, so the coroutine holds only its own QString.
  base::launch(sendAliLogCall(QString::fromStdString(aliLogData(e, ev).dump())), QStringLiteral("sendAliLog"));
}

QCoro::Task<bool> GrpcWindowChannel::checkAIIsGenerating() {
  const QString name = QStringLiteral("checkIsGenerating");
  const std::optional<Json> body = co_await request(name);
  if (!body) co_return false;
  const Json value = field(*body, "isGenerating", name);
  // A missing key throws, while a value that is present but not boolean counts as not generating.
  co_return value.is_boolean() && value.get<bool>();
}

QCoro::Task<std::vector<MixType>> GrpcWindowChannel::getMixStyleList() {
  const QString name = QStringLiteral("getMixStyleList");
  const std::optional<Json> body = co_await request(name);
  if (!body) co_return std::vector<MixType>{};
  std::vector<MixType> types = records<MixType>(field(*body, "mixStyleList", name), "mixStyleList", name);
  // The manager's list is replaced only when the call succeeded and every record was read; a
  // failure leaves its previous list in place.
  ArtStyleManager::instance().setMixTypeList(types);
  co_return types;
}

QCoro::Task<AIOperateKey> GrpcWindowChannel::getCurrentAIOperate() {
  const QString name = QStringLiteral("getCurrentAIOperate");
  const std::optional<Json> body = co_await request(name);
  // The two defaults differ: no answer gives text_to_pic, while an answer naming an unknown
  // operation gives repaint.
  if (!body) co_return AIOperateKey::text_to_pic;
  const QString word = safe_convert::toString(field(*body, "currentAIOperate", name));
  co_return aiOperateKeyFromName(word).value_or(AIOperateKey::repaint);
}

QCoro::Task<std::vector<PromptTypeItem>> GrpcWindowChannel::getPromptTypeList() {
  // The request name on the wire is promptTypeList, not the method's name.
  const QString name = QStringLiteral("promptTypeList");
  const std::optional<Json> body = co_await request(name);
  if (!body) co_return std::vector<PromptTypeItem>{};
  co_return records<PromptTypeItem>(field(*body, "promptTypeList", name), "promptTypeList", name);
}

QCoro::Task<Json> GrpcWindowChannel::getCommonParams() {
  const QString name = QStringLiteral("commonParams");
  const std::optional<Json> body = co_await request(name);
  if (!body) co_return Json::object();
  const Json params = field(*body, "commonParams", name);
  // A present but non-object value is replaced by an empty object, just like a missing answer.
  co_return params.is_object() ? params : Json::object();
}

}  // namespace ps_link
