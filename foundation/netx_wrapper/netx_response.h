#pragma once

#include <optional>
#include <stdexcept>

#include <QByteArray>
#include <QString>

#include "foundation/base/json.h"

namespace netx_wrapper {

// A body that is not of the type the caller asked for. It is the caller's wrong idea of the peer,
// not a transport failure, so it stays outside the NetXException family.
class NetXTypeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What the transport delivered, before it is taken as the caller's type.
struct NetXAnswer {
  bool answered = false;    // false when nothing was sent
  std::optional<int> code;  // the HTTP status
  Json data;                // a JSON answer decoded, any other answer as its text; null without body
  QByteArray raw;           // the body's bytes, kept only when the caller asked for bytes
};

// How a delivered body becomes the caller's type: Json (as delivered), QString (text answers
// only) or QByteArray (the bytes, undecoded).
template <class T>
struct NetXBody;

template <>
struct NetXBody<Json> {
  static constexpr bool kWantsRaw = false;
  // Takes the body over: a large answer is not copied again on its way to the caller.
  static std::optional<Json> from(NetXAnswer&& answer);
  static QString text(const Json& data);
};

template <>
struct NetXBody<QString> {
  static constexpr bool kWantsRaw = false;
  static std::optional<QString> from(const NetXAnswer& answer);
  static QString text(const QString& data) { return data; }
};

template <>
struct NetXBody<QByteArray> {
  static constexpr bool kWantsRaw = true;
  static std::optional<QByteArray> from(const NetXAnswer& answer);
  static QString text(const QByteArray& data) { return QString::fromUtf8(data); }
};

template <class T = Json>
struct NetXResponse {
  std::optional<T> data;
  std::optional<int> code;

  // The JSON text of a map body, otherwise the body's own text.
  QString toString() const { return data ? NetXBody<T>::text(*data) : QStringLiteral("null"); }

  static NetXResponse fromAnswer(NetXAnswer answer) {
    const std::optional<int> code = answer.code;
    return {NetXBody<T>::from(std::move(answer)), code};
  }
};

}  // namespace netx_wrapper
