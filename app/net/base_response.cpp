#include "app/net/base_response.h"

#include "foundation/netx_wrapper/netx_body.h"

namespace base_response_detail {
namespace {
Json decodeBody(const std::string& text) {
  QString error;
  std::optional<Json> parsed = netx_wrapper::netx_body::parseJson(QByteArray::fromStdString(text), &error);
  if (!parsed) throw BadResponseError("the answer is not JSON: " + error.toStdString());
  return std::move(*parsed);
}
}  // namespace

Envelope parse(const std::optional<Json>& body) {
  Envelope envelope;
  if (!body || body->is_null() || (body->is_string() && body->get_ref<const std::string&>().empty())) {
    envelope.code = kNoBodyCode;
    envelope.msg = QStringLiteral("res is null");
    return envelope;
  }
  // A decoded text is ours to take apart, so its data is moved out; an answer handed over already
  // decoded is read in place. Either way a large list is copied at most once.
  Json owned;
  const bool isText = body->is_string();
  if (isText) owned = decodeBody(body->get_ref<const std::string&>());
  const Json& decoded = isText ? owned : *body;
  if (!decoded.is_object()) throw BadResponseError("the answer is not a JSON object");
  const auto code = decoded.find("code");
  if (code == decoded.end() || !code->is_number_integer()) throw BadResponseError("the answer has no integer \"code\"");
  if (code->is_number_unsigned() ? code->get<std::uint64_t>() > std::uint64_t(INT32_MAX)
                                 : (code->get<std::int64_t>() > INT32_MAX || code->get<std::int64_t>() < INT32_MIN)) {
    throw BadResponseError("the answer's \"code\" is out of range");
  }
  envelope.code = code->get<int>();
  const auto msg = decoded.find("msg");
  if (msg != decoded.end() && !msg->is_null()) {
    if (!msg->is_string()) throw BadResponseError("the answer's \"msg\" is not a text");
    envelope.msg = QString::fromStdString(msg->get<std::string>());
  }
  const auto data = decoded.find("data");
  if (data == decoded.end() || data->is_null() || (data->is_string() && data->get<std::string>() == "null")) {
    return envelope;
  }
  envelope.data = isText ? std::move(owned["data"]) : *data;
  return envelope;
}
}  // namespace base_response_detail
