#include "bench/ui_stall/data_maker.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <random>

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QSaveFile>

#include "app/manager/image_history.h"

namespace ui_stall {

namespace {

// Bumped whenever the pictures change, so that an old cache is not taken for the new data.
constexpr int kPhotoVersion = 1;
// zlib level 1 for the cache's sake (an 8192 px picture encodes in seconds); on noise the file is as
// large as at the default level and inflates as slowly.
constexpr int kPngWriteQuality = 80;
constexpr int kJpegQuality = 90;

// Per-pixel noise of an SD result or a photograph: 7 bits per channel.
struct Noise {
  quint32 state;
  quint32 next() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
  }
};

// Colour fields that vary slowly across the picture (a gradient and two soft bands per channel), plus
// noise; made row by row from per-column and per-row tables, so 8192 px take well under a second.
QImage photoImage(QSize size, int variant) {
  QImage image(size, QImage::Format_RGB32);
  if (image.isNull()) return image;
  const int w = size.width();
  const int h = size.height();
  const double phase = 0.7 * variant;
  std::vector<std::array<int, 3>> columns(static_cast<std::size_t>(w));
  std::vector<std::array<int, 3>> rows(static_cast<std::size_t>(h));
  for (int x = 0; x < w; ++x) {
    const double u = double(x) / std::max(1, w - 1);
    columns[std::size_t(x)] = {int(30 + 90 * u + 25 * std::sin(6.0 * u + phase)),
                               int(60 + 40 * std::sin(3.5 * u + 1.0 + phase)),
                               int(110 - 70 * u + 20 * std::cos(9.0 * u + phase))};
  }
  for (int y = 0; y < h; ++y) {
    const double v = double(y) / std::max(1, h - 1);
    rows[std::size_t(y)] = {int(20 * std::cos(4.0 * v + phase)), int(30 + 60 * v),
                            int(40 * std::sin(5.0 * v + 2.0 + phase))};
  }
  Noise noise{0x9E3779B9u ^ (quint32(w) * 73856093u) ^ (quint32(h) * 19349663u) ^ (quint32(variant) * 83492791u)};
  if (noise.state == 0) noise.state = 1;
  for (int y = 0; y < h; ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    const std::array<int, 3>& row = rows[std::size_t(y)];
    for (int x = 0; x < w; ++x) {
      const std::array<int, 3>& column = columns[std::size_t(x)];
      const quint32 bits = noise.next();
      const int r = std::clamp(column[0] + row[0] + int(bits & 127), 0, 255);
      const int g = std::clamp(column[1] + row[1] + int((bits >> 8) & 127) - 32, 0, 255);
      const int b = std::clamp(column[2] + row[2] + int((bits >> 16) & 127) - 16, 0, 255);
      line[x] = qRgb(r, g, b);
    }
  }
  return image;
}

bool linkOrCopy(const QString& from, const QString& to) {
  if (QFileInfo::exists(to)) return true;
  // A hard link costs nothing and reads as a file of its own; across file systems it is a copy.
  return QFile::link(from, to) || QFile::copy(from, to);
}

}  // namespace

DataMaker::DataMaker(const QString& folder, const QString& cacheFolder)
    : dir_(folder), cache_(cacheFolder.isEmpty() ? folder + QStringLiteral("/cache") : cacheFolder) {
  cache_.mkpath(QStringLiteral("."));
}

QString DataMaker::photo(QSize size, int variant, Format format) {
  const bool isPng = format == Format::png;
  const QString name = QStringLiteral("photo_v%1_%2x%3_%4.%5")
                           .arg(kPhotoVersion)
                           .arg(size.width())
                           .arg(size.height())
                           .arg(variant)
                           .arg(isPng ? QStringLiteral("png") : QStringLiteral("jpg"));
  const QString cached = cache_.filePath(name);
  if (!QFileInfo::exists(cached)) {
    const QImage image = photoImage(size, variant);
    // Atomic: a child stopped at its time-out while writing leaves no half picture for the next run.
    QSaveFile file(cached);
    if (image.isNull() || !file.open(QIODevice::WriteOnly)) return {};
    QImageWriter writer(&file, isPng ? "png" : "jpeg");
    writer.setQuality(isPng ? kPngWriteQuality : kJpegQuality);
    if (!writer.write(image) || !file.commit()) return {};
  }
  const QString local = path(name);
  return linkOrCopy(cached, local) ? local : cached;
}

QByteArray DataMaker::photoBytes(QSize size, int variant, Format format) {
  QFile file(photo(size, variant, format));
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray DataMaker::historyStore(const QString& store, AIOperateKey type, int count, int side) {
  ImageHistory history;
  // Every record its own pictures, as a designer's records are: a decoder or cache that gained from
  // repeats would read faster here than in the running window.
  for (int i = 0; i < count; ++i) {
    const QString pid = QString::number(1700000000000LL + i);
    const QString folder = path(QStringLiteral("records/%1/%2/").arg(store, pid));
    QDir().mkpath(folder);
    linkOrCopy(photo(side, 2 * i), folder + QStringLiteral("ai.png"));
    linkOrCopy(photo(side, 2 * i + 1), folder + QStringLiteral("ori.png"));
    ImageListItem item;
    item.pid = pid;
    item.params.pid = pid;
    item.params.type = type;
    item.params.output_folder = folder;
    item.params.origin_file_name = QStringLiteral("ori.png");
    item.params.ai_file_name = QStringLiteral("ai.png");
    item.params.config_file_name = QStringLiteral("config.json");
    item.psConfig.size = {double(side), double(side)};
    item.psConfig.size_ai = {double(side), double(side)};
    item.psConfig.doc_size = {double(side), double(side)};
    item.psConfig.bounds = {0, 0, double(side), double(side)};
    item.psConfig.pos_lt_final = {0, 0};
    item.psConfig.pos_rb_final = {double(side), double(side)};
    item.psConfig.pos_ui_size = {341, 341};
    history.list.prepend(item);
  }
  return QByteArray::fromStdString(history.toJson().dump());
}

QString DataMaker::installer(int megabytes) {
  const QString file = path(QStringLiteral("installer_%1MiB.exe").arg(megabytes));
  if (QFileInfo::exists(file)) return file;
  QFile out(file);
  if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) return {};
  std::mt19937_64 random(7);
  QByteArray block(1 << 20, Qt::Uninitialized);
  for (int m = 0; m < megabytes; ++m) {
    auto* words = reinterpret_cast<quint64*>(block.data());
    for (qsizetype i = 0; i < block.size() / qsizetype(sizeof(quint64)); ++i) words[i] = random();
    out.write(block);
  }
  return file;
}

QByteArray DataMaker::objectOfKeys(qsizetype bytes, const QByteArray& prefix) {
  QByteArray text = "{" + prefix;
  text.reserve(bytes + 64);
  for (qint64 n = 0; text.size() < bytes; ++n) {
    if (text.size() > 1) text += ',';
    text += "\"k" + QByteArray::number(n) + "\":1";
  }
  text += '}';
  return text;
}

QString realisticWord(int n) {
  static const QStringList words{
      QStringLiteral("masterpiece"),
      QStringLiteral("best quality"),
      QStringLiteral("ultra-detailed"),
      QStringLiteral("soft cinematic lighting"),
      QStringLiteral("水墨画风格"),
      QStringLiteral("depth of field"),
      QStringLiteral("a quiet harbour town at dusk, lanterns reflected in the water"),
      QStringLiteral("赛博朋克城市夜景"),
      QStringLiteral("film grain"),
      QStringLiteral("watercolor"),
      QStringLiteral("highly detailed skin texture, natural freckles"),
      QStringLiteral("8k"),
      QStringLiteral("柔和的晨光"),
      QStringLiteral("isometric view"),
      QStringLiteral("pastel colour palette"),
      QStringLiteral("portrait of an elderly fisherman, weathered face, wool sweater"),
  };
  return words.at(n % words.size()) + (n >= words.size() ? QStringLiteral(" %1").arg(n / words.size()) : QString());
}

}  // namespace ui_stall
