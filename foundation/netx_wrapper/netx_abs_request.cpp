/*
 * Supplies a request's default hooks and its parameter helpers. url() joins https(), authority()
 * and path() into one encoded address unless the request already holds a whole URL. Each addParam
 * stores its value as text and replaces any earlier value under that key.
 */
#include "foundation/netx_wrapper/netx_abs_request.h"

#include <QUrl>

namespace netx_wrapper {

QString NetXAbsRequest::authority() const { return QString(); }

bool NetXAbsRequest::https() const { return true; }

Json NetXAbsRequest::getParams() const { return params; }

Json NetXAbsRequest::decryptResponse(const Json& data) const { return data; }

QString NetXAbsRequest::url() {
  if (isAbsoluteUrl) return path();
  QString fullPath = path();
  if (!fullPath.startsWith(QLatin1Char('/'))) fullPath.prepend(QLatin1Char('/'));
  QUrl address;
  address.setScheme(https() ? QStringLiteral("https") : QStringLiteral("http"));
  address.setAuthority(authority());
  // Decoded mode: every character that may not stand in a path ("?", "#", "%", blanks) is encoded.
  address.setPath(fullPath, QUrl::DecodedMode);
  return address.toString(QUrl::FullyEncoded);
}

QString NetXAbsRequest::downloadPath() const { return QString(); }

std::optional<QString> NetXAbsRequest::downloadFault(const QString&) const { return std::nullopt; }

NetXAbsRequest& NetXAbsRequest::addParam(const QString& key, const QString& value) {
  // A params value that is not a map, such as a text body, is first replaced by an empty map, and
  // its old content is lost.
  if (!params.is_object()) params = Json::object();
  params[key.toStdString()] = value.toStdString();
  return *this;
}

NetXAbsRequest& NetXAbsRequest::addParam(const QString& key, bool value) {
  return addParam(key, value ? QStringLiteral("true") : QStringLiteral("false"));
}

NetXAbsRequest& NetXAbsRequest::addParam(const QString& key, double value) {
  return addParam(key, base::dartNumText(value));
}

}  // namespace netx_wrapper
