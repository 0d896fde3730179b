/*
 * Turns a transport answer into the caller's body type: Json passes decoded data through, QString
 * accepts only text, QByteArray returns the kept bytes. Null data means no body and gives no
 * value.
 */
#include "foundation/netx_wrapper/netx_response.h"

namespace netx_wrapper {

std::optional<Json> NetXBody<Json>::from(NetXAnswer&& answer) {
  if (answer.data.is_null()) return std::nullopt;
  return std::move(answer.data);
}

QString NetXBody<Json>::text(const Json& data) {
  if (data.is_string()) return QString::fromStdString(data.get<std::string>());
  return QString::fromStdString(data.dump(-1, ' ', false, Json::error_handler_t::replace));
}

std::optional<QString> NetXBody<QString>::from(const NetXAnswer& answer) {
  if (answer.data.is_null()) return std::nullopt;
  if (!answer.data.is_string()) {
    throw NetXTypeError(std::string("expected a text body but the answer is a JSON ") + answer.data.type_name());
  }
  return QString::fromStdString(answer.data.get<std::string>());
}

std::optional<QByteArray> NetXBody<QByteArray>::from(const NetXAnswer& answer) {
  // Keyed on answered, not data, so a sent request without a body yields an empty array.
  if (!answer.answered) return std::nullopt;
  return answer.raw;
}

}  // namespace netx_wrapper
