#pragma once

#include <stdexcept>
#include <string>

#include <QCoroTask>
#include <QRectF>
#include <QString>
#include <QStringList>

#include "foundation/base/json.h"

// A text that should hold base64 of UTF-8 text does not.
class TextDecodeError : public std::runtime_error {
 public:
  explicit TextDecodeError(const std::string& what) : std::runtime_error(what) {}
};

class Utils {
 public:
  // The mask the release scripts were scrambled with.
  static constexpr char16_t kDecryptMask = 0x3A7C;
  // Part of the executable's path when it runs from a developer's checkout.
  static constexpr const char* kDevProjectFolder = "lumetra-src";
  // The folder of the packaged program that holds its asset bundle.
  static constexpr const char* kAssetBundleFolder = "app_assets";

  // MD5 of the UTF-8 bytes as 32 lower-case hex digits.
  static QString hash(const QString& text);
  // Strict standard base64 of UTF-8 text; raises TextDecodeError on anything else.
  static QString base64Decoder(const QString& text);
  // Each UTF-16 code unit shifted right by one and masked with kDecryptMask.
  static QString decrypt(const QString& text);
  // Uniform in [0.001, max).
  static double getRandomDecimal(double max);

  // The folder of the environment assets for this executable, "" on systems without one.
  static QString getLocalEnvAssetsPath();
  enum class System { windows, macos, other };
  static QString envAssetsPathFor(const QString& executableFolder, System system);

  // Crops [left, top, right, bottom] (truncated to whole pixels) out of the image file `src` and
  // writes it as JPEG to `dst`. Answers whether it wrote; an undecodable source writes nothing.
  static QCoro::Task<bool> downloadFormFileRect(QString src, QRectF rect, QString dst);

  // The entries of `map` whose key is in `keys`, in the order of `keys`.
  static Json extractKeys(const Json& map, const QStringList& keys);
};
