#include "testing/fake_sd_webui/picture_codec.h"

#include <QBuffer>

#include "testing/fake_sd_webui/webui_error.h"

namespace fake_sd_webui {

QImage PictureCodec::decode(const Json& text) {
  const auto invalid = [] { return WebUiError::http(500, QStringLiteral("Invalid encoded image")); };
  if (!text.is_string()) throw invalid();
  QByteArray encoded = QByteArray::fromStdString(text.get<std::string>());
  if (encoded.startsWith("data:image/")) {
    const qsizetype comma = encoded.indexOf(',');
    if (comma < 0) throw invalid();
    encoded = encoded.mid(comma + 1);
  }
  const auto decoded = QByteArray::fromBase64Encoding(encoded, QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded || decoded.decoded.isEmpty()) throw invalid();
  QImage image;
  if (!image.loadFromData(decoded.decoded)) throw invalid();
  return image;
}

std::string PictureCodec::png(int width, int height, QColor colour) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(colour);
  return png(image);
}

std::string PictureCodec::png(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes.toBase64().toStdString();
}

QColor PictureCodec::colourFor(qint64 seed) {
  const auto mixed = static_cast<quint32>((seed * 2654435761LL) & 0xffffffff);
  return QColor((mixed >> 16) & 0xff, (mixed >> 8) & 0xff, mixed & 0xff);
}

}  // namespace fake_sd_webui
