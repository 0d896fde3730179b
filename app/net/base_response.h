#pragma once

#include <functional>
#include <optional>
#include <stdexcept>
#include <type_traits>

#include <QString>

#include "foundation/base/json.h"

// An answer body that cannot be read as the service's envelope (not JSON, or not an object).
class BadResponseError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

namespace base_response_detail {
struct Envelope {
  int code = 0;
  QString msg;
  std::optional<Json> data;  // nothing when "data" is absent, null or the text "null"
};
// What a transport failure leaves: no body at all.
inline constexpr int kNoBodyCode = -11111;
// Raises BadResponseError for a body that is not a JSON object with an integer "code".
Envelope parse(const std::optional<Json>& body);
}  // namespace base_response_detail

// The account service's envelope {"code", "msg", "data"}; code 1 is success.
template <class T = Json>
struct BaseResponse {
  using Reader = std::function<std::optional<T>(const Json&)>;

  int code = 0;
  std::optional<T> data;
  QString msg;

  // `body` is the answer as the client delivered it: the body's text, or already decoded JSON.
  // Nothing or an empty text gives code -11111 and msg "res is null". A reader's error passes on.
  static BaseResponse fromJson(const std::optional<Json>& body, const Reader& reader = {}) {
    base_response_detail::Envelope envelope = base_response_detail::parse(body);
    BaseResponse response;
    response.code = envelope.code;
    response.msg = std::move(envelope.msg);
    if (!envelope.data) return response;
    if (reader) response.data = reader(*envelope.data);
    if constexpr (std::is_same_v<T, Json>) {
      if (!response.data) response.data = std::move(*envelope.data);
    }
    return response;
  }

  bool isOK() const { return code == 1; }
  bool isDataOK() const { return isOK() && data.has_value(); }
};
