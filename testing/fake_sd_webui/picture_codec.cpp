#include "testing/fake_sd_webui/picture_codec.h"

#include <algorithm>

#include <zlib.h>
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
  return onePng(width, height, colour).toBase64().toStdString();
}

namespace {

void pngChunk(QByteArray& out, const char* type, const QByteArray& data) {
  const auto bigEndian = [&out](quint32 value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.append(static_cast<char>((value >> shift) & 0xff));
  };
  bigEndian(static_cast<quint32>(data.size()));
  const qsizetype start = out.size();
  out.append(type, 4);
  out.append(data);
  bigEndian(static_cast<quint32>(
      crc32(0, reinterpret_cast<const Bytef*>(out.constData() + start), static_cast<uInt>(out.size() - start))));
}

}  // namespace

QByteArray PictureCodec::onePng(int width, int height, QColor colour) {
  // Streamed row by row: the WebUI's large answers (a 4x upscale runs past 33 megapixels) cost
  // a few hundred kilobytes here instead of a picture held whole in memory.
  QByteArray header;
  for (int value : {width, height}) {
    for (int shift = 24; shift >= 0; shift -= 8) header.append(static_cast<char>((value >> shift) & 0xff));
  }
  header.append("\x08\x02\x00\x00\x00", 5);  // 8 bits per channel, RGB, no interlace

  // The first row holds the colour once and repeats it through the "Sub" filter; every later row
  // repeats the row above through "Up", so the whole picture is zeros after the first pixel.
  const qsizetype rowBytes = 1 + qsizetype(width) * 3;
  QByteArray first(rowBytes, '\0');
  first[0] = 1;
  first[1] = static_cast<char>(colour.red());
  first[2] = static_cast<char>(colour.green());
  first[3] = static_cast<char>(colour.blue());
  QByteArray next(rowBytes, '\0');
  next[0] = 2;

  // Each row is flushed in full, so the compressor starts afresh at every row and equal rows compress
  // to equal bytes: the rows after the second are copies, and huge pictures cost what two rows cost.
  // The stream is raw deflate; the zlib header and checksum are written here, the checksum combined
  // over the copies.
  z_stream stream{};
  deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  QByteArray buffer(1 << 16, '\0');
  const auto squeeze = [&](QByteArray* input, int flush) {
    QByteArray out;
    stream.next_in = input ? reinterpret_cast<Bytef*>(input->data()) : nullptr;
    stream.avail_in = input ? static_cast<uInt>(input->size()) : 0;
    do {
      stream.next_out = reinterpret_cast<Bytef*>(buffer.data());
      stream.avail_out = static_cast<uInt>(buffer.size());
      deflate(&stream, flush);
      out.append(buffer.constData(), buffer.size() - stream.avail_out);
    } while (stream.avail_out == 0);
    return out;
  };
  QByteArray compressed("\x78\x01", 2);
  uLong checksum = adler32(0L, Z_NULL, 0);
  if (height > 0) {
    compressed += squeeze(&first, Z_FULL_FLUSH);
    checksum = adler32(checksum, reinterpret_cast<const Bytef*>(first.constData()), static_cast<uInt>(rowBytes));
  }
  if (height > 1) {
    const QByteArray row = squeeze(&next, Z_FULL_FLUSH);
    const uLong rowSum =
        adler32(adler32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(next.constData()), static_cast<uInt>(rowBytes));
    compressed.reserve(compressed.size() + row.size() * (height - 1) + 64);
    for (int r = 1; r < height; ++r) {
      compressed += row;
      checksum = adler32_combine(checksum, rowSum, static_cast<z_off_t>(rowBytes));
    }
  }
  compressed += squeeze(nullptr, Z_FINISH);
  deflateEnd(&stream);
  for (int shift = 24; shift >= 0; shift -= 8) compressed.append(static_cast<char>((checksum >> shift) & 0xff));

  QByteArray out("\x89PNG\r\n\x1a\n", 8);
  pngChunk(out, "IHDR", header);
  pngChunk(out, "IDAT", compressed);
  pngChunk(out, "IEND", QByteArray());
  return out;
}

std::optional<QColor> PictureCodec::singleColour(const QImage& image) {
  if (image.isNull()) return std::nullopt;
  const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
  const QRgb colour = rgb.pixel(0, 0);
  for (int y = 0; y < rgb.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
    if (!std::all_of(line, line + rgb.width(), [colour](QRgb pixel) { return pixel == colour; })) return std::nullopt;
  }
  return QColor::fromRgb(colour);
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
