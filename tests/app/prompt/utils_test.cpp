/*
 * Tests the static helpers of Utils: MD5 of UTF-8 text, strict base64 decoding that throws
 * TextDecodeError, the decrypt step applied before base64 decoding, the random decimal range, the
 * folder of environment assets per system, cropping an image file's rectangle into a JPEG, and
 * picking keys out of a JSON object. The scramble helper builds decrypt's input from plain text so
 * that the round trip can be checked.
 */
#include <gtest/gtest.h>

#include <QColor>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include "app/utils/utils.h"
#include "foundation/base/async.h"

namespace {

// The release scripts' scrambling: the inverse of decrypt for code units below 0x8000 after masking.
QString scramble(const QString& text) {
  QString out;
  // Each unit is XORed with the mask and then shifted left one bit, so bit 0 of every output unit
  // is zero. char16_t keeps only 16 bits, so a masked unit at or above 0x8000 loses its top bit.
  for (const QChar c : text) out.append(QChar(static_cast<char16_t>((c.unicode() ^ Utils::kDecryptMask) << 1)));
  return out;
}

TEST(UtilsTest, HashIsLowerCaseMd5OfUtf8) {
  EXPECT_EQ(Utils::hash(""), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(Utils::hash("abc"), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(Utils::hash("中文"), "a7bac2239fcdcb3a067903d8077c4a07");
}

TEST(UtilsTest, Base64DecoderIsStrict) {
  EXPECT_EQ(Utils::base64Decoder("5Lit5paH"), "中文");
  EXPECT_EQ(Utils::base64Decoder(""), "");
  // Each malformed input must throw rather than return partial text, and a failure is tagged with
  // the input that did not throw.
  for (const QString& bad :
       {QString("***"), QString("5Lit5pa"), QString("5Lit5pY="), QString("/w=="), QString("5Lit中文")}) {
    EXPECT_THROW(Utils::base64Decoder(bad), TextDecodeError) << bad.toStdString();
  }
}

TEST(UtilsTest, DecryptUndoesTheScramblingBeforeBase64) {
  const QString script = QStringLiteral("RunGetImage(); // 中文");
  // The script is UTF-8 encoded, then base64 encoded, then scrambled; decrypt and base64Decoder
  // undo these steps in reverse order.
  const QString scrambled = scramble(QString::fromLatin1(script.toUtf8().toBase64()));
  EXPECT_EQ(Utils::base64Decoder(Utils::decrypt(scrambled)), script);
  // The lowest bit of each unit is dropped by the shift.
  QString withLowBits = scrambled;
  for (QChar& c : withLowBits) c = QChar(static_cast<char16_t>(c.unicode() | 1));
  EXPECT_EQ(Utils::decrypt(withLowBits), Utils::decrypt(scrambled));
  EXPECT_EQ(Utils::decrypt(QString()), QString());
}

// Across 5000 draws with a maximum of 1.0, every value falls in [0.001, 1.0), so zero is never
// returned and the maximum itself is excluded.
TEST(UtilsTest, RandomDecimalStaysInItsRange) {
  for (int i = 0; i < 5000; ++i) {
    const double d = Utils::getRandomDecimal(1.0);
    ASSERT_GE(d, 0.001);
    ASSERT_LT(d, 1.0);
  }
}

// A path inside a source build tree gives the relative assets/env, and an installed Windows path
// gives native separators under data\app_assets. On macOS the path goes from the MacOS folder to
// the framework's Resources and ends with a slash, and any other system gives an empty string.
TEST(UtilsTest, EnvAssetsFolderPerSystem) {
  using S = Utils::System;
  EXPECT_EQ(Utils::envAssetsPathFor("/home/dev/lumetra-src/build/bin", S::windows), "assets/env");
  EXPECT_EQ(Utils::envAssetsPathFor("C:/Program Files/Lumetra", S::windows),
            QDir::toNativeSeparators("C:/Program Files/Lumetra") + "\\data\\app_assets\\assets\\env");
  EXPECT_EQ(Utils::envAssetsPathFor("/Applications/Lumetra.app/Contents/MacOS", S::macos),
            "/Applications/Lumetra.app/Contents/Frameworks/App.framework/Versions/A/Resources/app_assets/assets/env/");
  EXPECT_EQ(Utils::envAssetsPathFor("/usr/bin", S::other), "");
}

// The red square covers x 10..49 and y 20..59 of a 100×80 blue image. The rectangle from (10.7,
// 20.2) to (50.9, 60.5) is cut to the 40×40 area at (10, 20), so the output's centre lies in red;
// JPEG is lossy, so colours are checked with margins.
TEST(UtilsTest, CropWritesTheTruncatedAreaAsJpeg) {
  QTemporaryDir dir;
  QImage source(100, 80, QImage::Format_RGB32);
  source.fill(Qt::blue);
  for (int y = 20; y < 60; ++y)
    for (int x = 10; x < 50; ++x) source.setPixelColor(x, y, Qt::red);
  const QString src = dir.filePath("src.png");
  ASSERT_TRUE(source.save(src));

  const QString dst = dir.filePath("out.jpg");
  ASSERT_TRUE(
      base::runToCompletion(Utils::downloadFormFileRect(src, QRectF(QPointF(10.7, 20.2), QPointF(50.9, 60.5)), dst)));
  QImage out;
  ASSERT_TRUE(out.load(dst, "JPEG"));
  EXPECT_EQ(out.size(), QSize(40, 40));
  const QColor centre = out.pixelColor(20, 20);
  EXPECT_GT(centre.red(), 200);
  EXPECT_LT(centre.blue(), 60);
}

// Neither a file that is not an image nor a missing file yields output: both return false, and no
// destination file exists afterwards.
TEST(UtilsTest, CropOfAnUndecodableSourceWritesNothing) {
  QTemporaryDir dir;
  const QString src = dir.filePath("bad.png");
  QFile f(src);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("not an image");
  f.close();
  const QString dst = dir.filePath("out.jpg");
  EXPECT_FALSE(base::runToCompletion(Utils::downloadFormFileRect(src, QRectF(0, 0, 10, 10), dst)));
  EXPECT_FALSE(
      base::runToCompletion(Utils::downloadFormFileRect(dir.filePath("missing.png"), QRectF(0, 0, 10, 10), dst)));
  EXPECT_FALSE(QFile::exists(dst));
}

// The result follows the order of the requested keys, keeps null values, skips keys absent from
// the map, and is an empty object when the input is an array.
TEST(UtilsTest, ExtractKeysFollowsTheKeyOrder) {
  const Json map = Json::parse(R"({"a": 1, "b": "x", "c": null})");
  EXPECT_EQ(Utils::extractKeys(map, {"c", "a", "zz"}).dump(), R"({"c":null,"a":1})");
  EXPECT_EQ(Utils::extractKeys(map, {"p", "q"}).dump(), "{}");
  EXPECT_EQ(Utils::extractKeys(Json::array(), {"a"}).dump(), "{}");
}

}  // namespace
