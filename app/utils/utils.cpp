/*
 * Small static helpers: MD5 and strict base64 text decoding, a per-unit scramble, a random
 * decimal, the environment assets folder for the running build, a worker-run image crop and a JSON
 * key filter. Each helper stands alone. Only the crop is a coroutine, and it hands its work to a
 * worker thread.
 */
#include "app/utils/utils.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QImage>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QStringDecoder>

#include "foundation/base/worker_task.h"

QString Utils::hash(const QString& text) {
  // toHex writes lower-case digits, so equal texts always give the same 32-character string.
  return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

QString Utils::base64Decoder(const QString& text) {
  const auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
  // Any non-ASCII character is rejected outright, because toLatin1 has already turned each one
  // into a byte before the decoder saw it.
  const bool ascii = std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
  if (!ascii || !decoded) throw TextDecodeError("the text is not base64");
  // Stateless, so a sequence cut off at the end is an error rather than held back.
  QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
  QString result = decoder.decode(*decoded);
  if (decoder.hasError()) throw TextDecodeError("the decoded bytes are not UTF-8 text");
  return result;
}

QString Utils::decrypt(const QString& text) {
  QString out;
  out.reserve(text.size());
  // The shift drops each code unit's lowest bit before the XOR, so two units that differ only in
  // that bit give the same output.
  for (const QChar c : text) out.append(QChar(static_cast<char16_t>((c.unicode() >> 1) ^ kDecryptMask)));
  return out;
}

double Utils::getRandomDecimal(double max) {
  const double r = QRandomGenerator::securelySeeded().generateDouble();
  // Scales the [0, 1) draw onto the range: with max 1, r = 0.5 gives 0.001 + 0.5 × 0.999 = 0.5005.
  return 0.001 + r * (max - 0.001);
}

QString Utils::getLocalEnvAssetsPath() {
#if defined(Q_OS_WIN)
  constexpr System system = System::windows;
#elif defined(Q_OS_MACOS)
  constexpr System system = System::macos;
#else
  constexpr System system = System::other;
#endif
  return envAssetsPathFor(QDir(QCoreApplication::applicationDirPath()).absolutePath(), system);
}

QString Utils::envAssetsPathFor(const QString& executableFolder, System system) {
  // A developer run answers a path relative to the working directory, whatever the system.
  if (executableFolder.contains(QLatin1String(kDevProjectFolder))) return QStringLiteral("assets/env");
  switch (system) {
    case System::windows:
      return QDir::toNativeSeparators(executableFolder) + QStringLiteral("\\data\\") +
             QLatin1String(kAssetBundleFolder) + QStringLiteral("\\assets\\env");
    case System::macos:
      // The macOS path is fixed and does not use executableFolder.
      return QStringLiteral("/Applications/Lumetra.app/Contents/Frameworks/App.framework/Versions/A/Resources/") +
             QLatin1String(kAssetBundleFolder) + QStringLiteral("/assets/env/");
    case System::other:
      return QString();
  }
  return QString();
}

namespace {

bool cropFileRect(const QString& src, QRectF rect, const QString& dst) {
  QImage image;
  if (!image.load(src)) return false;
  // Truncation goes toward zero: left 10.7 and right 110.2 give x 10 and width trunc(99.5) = 99.
  const auto left = static_cast<int>(std::trunc(rect.left()));
  const auto top = static_cast<int>(std::trunc(rect.top()));
  const auto width = static_cast<int>(std::trunc(rect.right() - rect.left()));
  const auto height = static_cast<int>(std::trunc(rect.bottom() - rect.top()));
  if (width <= 0 || height <= 0) return false;
  const QImage cropped = image.copy(left, top, width, height);
  if (cropped.isNull()) return false;
  QSaveFile out(dst);
  // QSaveFile writes to a temporary file and replaces dst only on commit, so a failed encode
  // leaves an earlier dst as it was.
  return out.open(QIODevice::WriteOnly) && cropped.save(&out, "JPEG") && out.commit();
}

}  // namespace

QCoro::Task<bool> Utils::downloadFormFileRect(QString src, QRectF rect, QString dst) {
  // Decoding the whole selection and writing a JPEG of it takes tens of milliseconds for a large
  // selection: a worker does it while the window goes on answering.
  auto cropped = std::make_shared<bool>(false);
  auto cropping = base::runInWorker([cropped, src, rect, dst] { *cropped = cropFileRect(src, rect, dst); });
  co_await std::move(cropping);
  co_return *cropped;
}

Json Utils::extractKeys(const Json& map, const QStringList& keys) {
  Json out = Json::object();
  // Anything but a JSON object gives an empty object, and keys missing from map are skipped.
  if (!map.is_object()) return out;
  for (const QString& key : keys) {
    const std::string name = key.toStdString();
    auto it = map.find(name);
    if (it != map.end()) out[name] = *it;
  }
  return out;
}
