#include "app/grpc/grpc_window_channel.h"

#include "app/grpc/ps_event_client.h"
#include "foundation/base/async.h"
#include "foundation/services_wrapper/services_factory.h"

namespace ps_link {
namespace {
// The value under `key` of the main window's answer, or nothing when the call failed.
QCoro::Task<std::optional<Json>> request(QString name, QString data = QString()) {
  std::shared_ptr<PsEvent> client = services_factory::ofShared<PsEvent>();
  const std::optional<OnEventResponse> response = co_await client->onEvent(name, data);
  if (!response) co_return std::nullopt;
  co_return Json::parse(response->msg(), nullptr, false);
}

Json field(const Json& body, const char* key, const QString& name) {
  if (!body.is_object() || !body.contains(key)) {
    throw WindowChannelError(
        QStringLiteral("%1: the main window's answer lacks \"%2\"").arg(name, QString::fromLatin1(key)).toStdString());
  }
  return body[key];
}

std::vector<Json> elements(const Json& list) {
  if (!list.is_array()) return {};
  return std::vector<Json>(list.begin(), list.end());
}

QCoro::Task<void> sendAliLogCall(QString data) {
  std::shared_ptr<PsEvent> client = services_factory::ofShared<PsEvent>();
  co_await client->onEvent(QStringLiteral("sendAliLog"), data);
}
}  // namespace

Json GrpcWindowChannel::aliLogData(const QString& e, const std::optional<QString>& ev) {
  Json data = Json::object();
  data["e"] = e.toStdString();
  data["ev"] = ev ? Json(ev->toStdString()) : Json(nullptr);
  return data;
}

void GrpcWindowChannel::sendAliLog(const QString& e, const std::optional<QString>& ev) {
  base::launch(sendAliLogCall(QString::fromStdString(aliLogData(e, ev).dump())), QStringLiteral("sendAliLog"));
}

QCoro::Task<bool> GrpcWindowChannel::checkAIIsGenerating() {
  const QString name = QStringLiteral("checkIsGenerating");
  const std::optional<Json> body = co_await request(name);
  if (!body) co_return false;
  const Json value = field(*body, "isGenerating", name);
  co_return value.is_boolean() && value.get<bool>();
}

QCoro::Task<std::vector<Json>> GrpcWindowChannel::getMixStyleList() {
  const QString name = QStringLiteral("getMixStyleList");
  const std::optional<Json> body = co_await request(name);
  if (!body) co_return std::vector<Json>{};
  co_return elements(field(*body, "mixStyleList", name));
}

QCoro::Task<AIOperateKey> GrpcWindowChannel::getCurrentAIOperate() {
  const QString name = QStringLiteral("getCurrentAIOperate");
  const std::optional<Json> body = co_await request(name);
  if (!body) co_return AIOperateKey::text_to_pic;
  const QString word = safe_convert::toString(field(*body, "currentAIOperate", name));
  co_return aiOperateKeyFromName(word).value_or(AIOperateKey::repaint);
}

QCoro::Task<std::vector<Json>> GrpcWindowChannel::getPromptTypeList() {
  const QString name = QStringLiteral("promptTypeList");
  const std::optional<Json> body = co_await request(name);
  if (!body) co_return std::vector<Json>{};
  co_return elements(field(*body, "promptTypeList", name));
}

QCoro::Task<Json> GrpcWindowChannel::getCommonParams() {
  const QString name = QStringLiteral("commonParams");
  const std::optional<Json> body = co_await request(name);
  if (!body) co_return Json::object();
  const Json params = field(*body, "commonParams", name);
  co_return params.is_object() ? params : Json::object();
}

}  // namespace ps_link
