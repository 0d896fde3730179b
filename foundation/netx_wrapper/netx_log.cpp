#include "foundation/netx_wrapper/netx_log.h"

#include <QRegularExpression>

#include "foundation/log_wrapper/log_x.h"
#include "foundation/netx_wrapper/netx_body.h"

namespace netx_wrapper::netx_log {
namespace {
QString dumpText(const Json& value) {
  return QString::fromStdString(value.dump(-1, ' ', false, Json::error_handler_t::replace));
}

// Longer texts reach the log cut to their start: a picture sent as base64 is megabytes the log has no
// use for, and copying it into each request's line held the UI thread for tens of milliseconds.
constexpr std::size_t kLoggedTextBytes = 256;

std::string cutText(const std::string& text) {
  if (text.size() <= kLoggedTextBytes) return text;
  std::size_t end = kLoggedTextBytes;
  // Not inside a UTF-8 sequence.
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end) + "…(" + std::to_string(text.size()) + " bytes)";
}

QString cutText(const QString& text) {
  if (text.size() <= qsizetype(kLoggedTextBytes)) return text;
  qsizetype end = qsizetype(kLoggedTextBytes);
  if (text.at(end).isLowSurrogate()) --end;
  return text.left(end) + QStringLiteral("…(%1 characters)").arg(text.size());
}
}  // namespace

QString netTag() { return QStringLiteral("【zr-qt-net】 >>> "); }

void line(const QString& message) { LogX::i(message, netTag()); }

bool isSecretKey(std::string_view key) { return key == "password" || key == "token"; }

namespace {
// A copy of `value` with every secret key's value blanked, at any depth, and each other leaf as `leaf`
// gives it.
template <class Leaf>
Json blankSecrets(const Json& value, const Leaf& leaf) {
  if (value.is_object()) {
    Json copy = Json::object();
    for (auto it = value.begin(); it != value.end(); ++it) {
      copy[it.key()] = isSecretKey(it.key()) ? Json("") : blankSecrets(it.value(), leaf);
    }
    return copy;
  }
  if (value.is_array()) {
    Json copy = Json::array();
    for (const auto& item : value) copy.push_back(blankSecrets(item, leaf));
    return copy;
  }
  return leaf(value);
}
}  // namespace

Json redactSecrets(const Json& value) {
  return blankSecrets(value, [](const Json& leaf) { return leaf; });
}

Json forLog(const Json& value) {
  return blankSecrets(value, [](const Json& leaf) {
    return leaf.is_string() ? Json(cutText(leaf.get_ref<const std::string&>())) : leaf;
  });
}

QString redactQueryText(const QString& text) {
  // A secret key starts the text or follows "?", "&", "#" or a blank; its value runs to the next
  // separator. Userinfo passwords ("//user:secret@host") go too.
  static const QRegularExpression queryValue(QStringLiteral("(^|[?&#\\s])(password|token)=[^&#\\s]*"));
  static const QRegularExpression userInfo(QStringLiteral("(//[^/@\\s:]*):[^/@\\s]*@"));
  QString result = text;
  result.replace(queryValue, QStringLiteral("\\1\\2="));
  result.replace(userInfo, QStringLiteral("\\1:@"));
  return result;
}

QString redactText(const QString& text) {
  const QString trimmed = text.trimmed();
  if (trimmed.startsWith(QLatin1Char('{')) || trimmed.startsWith(QLatin1Char('['))) {
    if (const auto parsed = netx_body::parseJson(trimmed.toUtf8())) return dumpText(redactSecrets(*parsed));
  }
  return redactQueryText(text);
}

QString paramsText(const Json& params) {
  if (params.is_string()) return cutText(redactText(QString::fromStdString(params.get<std::string>())));
  if (params.is_null()) return QString();
  if (!params.is_object()) return dumpText(forLog(params));
  QStringList entries;
  for (auto it = params.begin(); it != params.end(); ++it) {
    if (isSecretKey(it.key())) continue;
    entries << QString::fromStdString(it.key()) + QLatin1Char('=') + netx_body::paramValueText(forLog(it.value()));
  }
  return entries.join(QLatin1Char('&'));
}

QString answerText(const Json& data) {
  if (data.is_string()) return cutText(redactText(QString::fromStdString(data.get<std::string>())));
  if (data.is_object() || data.is_array()) return dumpText(forLog(data));
  return dumpText(data);
}

QString answerText(const QByteArray& raw) { return cutText(redactText(QString::fromUtf8(raw))); }

}  // namespace netx_wrapper::netx_log
