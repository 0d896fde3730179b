#pragma once

#include <gtest/gtest.h>
#include <QByteArray>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QString>

#include "foundation/base/json.h"
#include "testing/fake_sd_webui/fake_sd_webui.h"

namespace sdfake_test {

struct Answer {
  bool finished = false;
  int status = 0;
  QByteArray body;

  Json json() const;
  // The detail entries of a 422, or of an HTTPException body.
  Json detail() const { return json().at("detail"); }
};

// A base64 PNG of that size, as a client would send a picture.
std::string pngText(int width, int height, QColor colour = Qt::gray);
// The picture in a base64 answer text; a null image when it is not one.
QImage decodePicture(const Json& text);

// Talks to a running FakeSdWebUi over real HTTP on loopback.
class WebUiFixture : public ::testing::Test {
 public:
  // A txt2img body with the fields every case needs; tests add or replace the rest.
  static Json txt2img(int width = 64, int height = 48);
  static Json img2img(int width = 64, int height = 48);

 protected:
  void SetUp() override;

  Answer get(const QString& pathAndQuery);
  Answer postJson(const QString& path, const Json& body);
  Answer post(const QString& path, const QByteArray& body, const QByteArray& contentType);
  // Sends and returns the reply without waiting for it (for stalled and delayed answers).
  QNetworkReply* startPost(const QString& path, const Json& body);
  Answer wait(QNetworkReply* reply);

  fake_sd_webui::FakeSdWebUi webUi_;
  QNetworkAccessManager manager_;
};

}  // namespace sdfake_test
