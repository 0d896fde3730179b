#include "testing/fake_log_service/fake_log_service.h"

#include <QRegularExpression>
#include <QUrl>

#include "app/global/build_config.h"
#include "foundation/base/async.h"

namespace fake_log_service {
namespace {
const QRegularExpression& trackPath() {
  static const QRegularExpression pattern(QStringLiteral("^/logstores/([^/]+)/track$"));
  return pattern;
}

QString decodePart(QByteArray part) {
  part.replace('+', ' ');
  return QUrl::fromPercentEncoding(part);
}
}  // namespace

QStringList TrackedEvent::keys() const {
  QStringList out;
  for (const auto& field : fields) out << field.first;
  return out;
}

QString TrackedEvent::value(const QString& key) const {
  for (const auto& field : fields) {
    if (field.first == key) return field.second;
  }
  return QString();
}

FakeLogService::FakeLogService() {
  server_.route("*", QStringLiteral("*"),
                [this](const fake_http::RecordedRequest& request) { return handle(request); });
}

quint16 FakeLogService::start(quint16 port) { return server_.start(port); }

void FakeLogService::stop() { server_.stop(); }

QString FakeLogService::baseUrl() const { return server_.url(); }

void FakeLogService::pointBuildConfigHere() const {
  Json overrides = Json::object();
  overrides["aliLogHost"] = baseUrl().toStdString();
  BuildConfig::mutableForTests().applyOverrides(overrides);
}

bool FakeLogService::waitForEvents(int count, int deadlineMs) {
  return base::processEventsUntil([this, count] { return events_.size() >= count; }, deadlineMs);
}

QList<QPair<QString, QString>> FakeLogService::decodeQuery(const QByteArray& rawQuery) {
  QList<QPair<QString, QString>> fields;
  if (rawQuery.isEmpty()) return fields;
  for (const QByteArray& pair : rawQuery.split('&')) {
    const qsizetype eq = pair.indexOf('=');
    fields.append(eq < 0 ? qMakePair(decodePart(pair), QString())
                         : qMakePair(decodePart(pair.left(eq)), decodePart(pair.mid(eq + 1))));
  }
  return fields;
}

fake_http::FakeReply FakeLogService::reject(const QString& why) {
  rejections_ << why;
  Json body = Json::object();
  body["errorCode"] = "ParameterInvalid";
  body["errorMessage"] = why.toStdString();
  return fake_http::FakeReply::json(body, 400);
}

fake_http::FakeReply FakeLogService::handle(const fake_http::RecordedRequest& request) {
  switch (behaviour_) {
    case Behaviour::stall:
      return fake_http::FakeReply::stall();
    case Behaviour::refuse:
      return fake_http::FakeReply::drop();
    case Behaviour::wrong:
      return fake_http::FakeReply::text("internal error", 500);
    case Behaviour::right:
      break;
  }
  const QByteArray target = request.url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority);
  if (target.size() > kMaxRequestBytes) return reject(QStringLiteral("request larger than 16 KB"));
  if (request.method != "GET") return reject(QStringLiteral("only GET is tracked"));
  const QRegularExpressionMatch match = trackPath().match(request.path);
  if (!match.hasMatch()) return fake_http::FakeReply::text("no such endpoint", 404);

  TrackedEvent event;
  event.logstore = match.captured(1);
  event.fields = decodeQuery(request.url.query(QUrl::FullyEncoded).toLatin1());
  const auto version = std::find_if(event.fields.cbegin(), event.fields.cend(),
                                    [](const auto& field) { return field.first == QLatin1String("APIVersion"); });
  if (version == event.fields.cend()) return reject(QStringLiteral("APIVersion missing"));
  if (version->second != kApiVersion) return reject(QStringLiteral("APIVersion ") + version->second + " not supported");
  events_.append(event);
  return fake_http::FakeReply::text(QByteArray(), 200);
}

}  // namespace fake_log_service
