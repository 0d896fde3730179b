#include "tests/app/fake_sd_webui/webui_client.h"

#include <QBuffer>
#include <QNetworkRequest>

#include "foundation/base/async.h"

namespace sdfake_test {

Json Answer::json() const { return Json::parse(body.constBegin(), body.constEnd()); }

std::string pngText(int width, int height, QColor colour) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(colour);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes.toBase64().toStdString();
}

QImage decodePicture(const Json& text) {
  if (!text.is_string()) return QImage();
  const auto decoded = QByteArray::fromBase64Encoding(QByteArray::fromStdString(text.get<std::string>()),
                                                      QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded) return QImage();
  return QImage::fromData(decoded.decoded, "PNG");
}

void WebUiFixture::SetUp() { ASSERT_TRUE(webUi_.start()); }

Answer WebUiFixture::wait(QNetworkReply* reply) {
  QPointer<QNetworkReply> guard(reply);
  // The deadline only keeps a broken server from hanging the test run.
  base::processEventsUntil([&] { return !guard || guard->isFinished(); }, 20000);
  Answer answer;
  if (!guard) return answer;
  answer.finished = reply->isFinished();
  answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  answer.body = reply->readAll();
  reply->abort();
  reply->deleteLater();
  return answer;
}

Answer WebUiFixture::get(const QString& pathAndQuery) {
  return wait(manager_.get(QNetworkRequest(QUrl(webUi_.baseUrl() + pathAndQuery))));
}

Answer WebUiFixture::post(const QString& path, const QByteArray& body, const QByteArray& contentType) {
  QNetworkRequest request(QUrl(webUi_.baseUrl() + path));
  if (!contentType.isEmpty()) request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
  return wait(manager_.post(request, body));
}

Answer WebUiFixture::postJson(const QString& path, const Json& body) {
  return post(path, QByteArray::fromStdString(body.dump()), "application/json; charset=utf-8");
}

QNetworkReply* WebUiFixture::startPost(const QString& path, const Json& body) {
  QNetworkRequest request(QUrl(webUi_.baseUrl() + path));
  request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
  return manager_.post(request, QByteArray::fromStdString(body.dump()));
}

Json WebUiFixture::txt2img(int width, int height) {
  return Json{{"prompt", "a lighthouse"},
              {"negative_prompt", ""},
              {"seed", -1},
              {"sampler_name", "Euler"},
              {"batch_size", 1},
              {"n_iter", 1},
              {"steps", 10},
              {"cfg_scale", 7},
              {"width", width},
              {"height", height},
              {"alwayson_scripts", Json::object()}};
}

Json WebUiFixture::img2img(int width, int height) {
  Json body = txt2img(width, height);
  body["init_images"] = {pngText(32, 32)};
  body["denoising_strength"] = 0.75;
  return body;
}

}  // namespace sdfake_test
