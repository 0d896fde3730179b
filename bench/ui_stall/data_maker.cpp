#include "bench/ui_stall/data_maker.h"

#include <random>

#include <QFile>
#include <QFileInfo>
#include <QImage>

#include "app/manager/image_history.h"

namespace ui_stall {

namespace {

bool writeFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  return file.write(bytes) == bytes.size();
}

}  // namespace

QString DataMaker::png(int side, QColor colour) {
  const QString file = path(QStringLiteral("png_%1_%2.png").arg(side).arg(colour.rgb(), 8, 16, QLatin1Char('0')));
  if (QFileInfo::exists(file)) return file;
  QImage image(side, side, QImage::Format_RGB32);
  image.fill(colour);
  image.save(file, "PNG");
  return file;
}

QByteArray DataMaker::historyStore(const QString& store, AIOperateKey type, int count, int side) {
  ImageHistory history;
  const QString picture = png(side);
  for (int i = 0; i < count; ++i) {
    const QString pid = QString::number(1700000000000LL + i);
    const QString folder = path(QStringLiteral("records/%1/%2/").arg(store, pid));
    QDir().mkpath(folder);
    const QString ai = folder + QStringLiteral("ai.png");
    if (!QFileInfo::exists(ai)) QFile::copy(picture, ai);
    if (!QFileInfo::exists(folder + QStringLiteral("ori.png")))
      QFile::copy(picture, folder + QStringLiteral("ori.png"));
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

}  // namespace ui_stall
