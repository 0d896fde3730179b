#include "foundation/netx_wrapper/netx_body.h"

#include <QUrl>

#include "foundation/base/json_limits.h"

namespace netx_wrapper::netx_body {
namespace {
QString dumpText(const Json& value) {
  return QString::fromStdString(value.dump(-1, ' ', false, Json::error_handler_t::replace));
}
}  // namespace

QString paramValueText(const Json& value) {
  if (value.is_string()) return QString::fromStdString(value.get<std::string>());
  if (value.is_null()) return QString();
  if (value.is_boolean()) return value.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
  if (value.is_number()) return base::dartNumText(value);
  return dumpText(value);
}

QByteArray encode(const Json& params, const QString& contentType) {
  if (contentType.contains(QStringLiteral("application/json"))) {
    return QByteArray::fromStdString(params.dump(-1, ' ', false, Json::error_handler_t::replace));
  }
  if (params.is_null()) return QByteArray();
  if (params.is_string()) return QByteArray::fromStdString(params.get<std::string>());
  if (!params.is_object()) return dumpText(params).toUtf8();
  QByteArray body;
  for (auto it = params.begin(); it != params.end(); ++it) {
    if (!body.isEmpty()) body += '&';
    body += QUrl::toPercentEncoding(QString::fromStdString(it.key()));
    body += '=';
    body += QUrl::toPercentEncoding(paramValueText(it.value()));
  }
  return body;
}

bool isJsonContentType(const QString& contentType) {
  const QString mime = contentType.section(QLatin1Char(';'), 0, 0).trimmed().toLower();
  return mime == QLatin1String("application/json") ||
         (mime.startsWith(QLatin1String("application/")) && mime.endsWith(QLatin1String("+json")));
}

std::optional<Json> parseJson(const QByteArray& text, QString* error) {
  base::JsonLimits limits;
  limits.maxDepth = kMaxJsonDepth;
  // The client refuses an answer over its request's size before it gets here; picture answers may
  // be far bigger than any other text.
  limits.maxBytes = base::JsonLimits::kNoByteLimit;
  // A page of the service's lists is a real answer of hundreds of thousands of values (50,000 prompt
  // words are about 250,000); the answer's size cap already bounds the work, and about a million
  // values parse in a tenth of a second.
  limits.maxElementsPerArray = kMaxJsonValues;
  limits.maxValues = kMaxJsonValues;
  return base::parseJsonWithLimits(std::string_view(text.constData(), static_cast<std::size_t>(text.size())), limits,
                                   error);
}

}  // namespace netx_wrapper::netx_body
