#include "app/ai_engine/sd/sd_picture_answer.h"

#include <gtest/gtest.h>
#include <QBuffer>
#include <QImage>

namespace {

QByteArray smallPng() {
  QImage image(16, 16, QImage::Format_RGB32);
  image.fill(Qt::darkGreen);
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return png;
}

TEST(SdPictureAnswerTest, ThePictureIsFoundWhereTheAnswerBuiltAsJsonWouldHoldIt) {
  const QByteArray png = smallPng();
  const QByteArray b64 = png.toBase64();
  QByteArray escaped = b64;
  escaped.replace("/", "\\/");
  struct Case {
    const char* name;
    QByteArray answer;
    bool hasPicture;
  };
  const Case cases[] = {
      {"first of the list", "{\"images\":[\"" + b64 + "\",\"AAAA\"],\"info\":\"{}\"}", true},
      {"a text of its own", " {\"parameters\":{\"images\":[1]},\"images\":\"" + b64 + "\"} ", true},
      {"after values of every kind",
       "{\"a\":[true,false,null,-0.5e+3,{\"b\":[]}],\"c\":\"\\u00e9\\n\",\"images\":[\"" + b64 + "\"]}", true},
      {"with its / escaped", "{\"images\":[\"" + escaped + "\"]}", true},
      {"under a key written with escapes", "{\"imag\\u0065s\":[\"" + b64 + "\"]}", true},
      {"the last of a key given twice", "{\"images\":[\"bad\"],\"images\":[\"" + b64 + "\"]}", true},
      {"a key given twice, the last without one", "{\"images\":[\"" + b64 + "\"],\"images\":[]}", false},
      {"only deeper down", "{\"info\":{\"images\":[\"" + b64 + "\"]}}", false},
      {"not first in the list", "{\"images\":[7,\"" + b64 + "\"]}", false},
      {"an empty list", "{\"images\":[]}", false},
      {"a list", "[\"" + b64 + "\"]", false},
      {"text after the object", "{\"images\":[\"" + b64 + "\"]}x", false},
      {"an unclosed text", "{\"images\":[\"" + b64, false},
      {"a bad escape", "{\"images\":[\"" + b64 + "\"],\"i\":\"\\x\"}", false},
      {"a control character in a text", "{\"images\":[\"" + b64 + "\"],\"i\":\"a\tb\"}", false},
      {"a number without digits", "{\"images\":[\"" + b64 + "\"],\"i\":-}", false},
      {"a trailing comma", "{\"images\":[\"" + b64 + "\"],}", false},
      {"nested past the limit",
       "{\"images\":[\"" + b64 + "\"],\"i\":" + QByteArray(600, '[') + QByteArray(600, ']') + "}", false},
      {"padding inside the text", "{\"images\":[\"" + b64.left(8) + "=" + b64.mid(8) + "\"]}", false},
      {"a picture of another escape", "{\"images\":[\"" + b64.left(8) + "\\n" + b64.mid(8) + "\"]}", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ai_engine::SdPictureAnswer answer = ai_engine::sdReadPictureAnswer(c.answer, "images", 1024);
    EXPECT_EQ(answer.failReason.isEmpty(), c.hasPicture) << answer.failReason.toStdString();
    EXPECT_TRUE(answer.picture == (c.hasPicture ? png : QByteArray()));
  }
}

TEST(SdPictureAnswerTest, APictureLongerThanOneDecodingSliceComesOutWholeAndAPaddedSliceIsRefused) {
  // A real header followed by bytes of every value, long enough to take several slices.
  QByteArray picture = smallPng();
  picture.reserve(10 * 1024 * 1024);
  for (int i = 0; picture.size() < 10 * 1024 * 1024; ++i) picture.append(char(i * 131 % 251));
  const QByteArray b64 = picture.toBase64();
  ASSERT_GT(b64.size(), 8 * 1024 * 1024);

  const ai_engine::SdPictureAnswer whole = ai_engine::sdReadPictureAnswer("{\"image\":\"" + b64 + "\"}", "image", 1024);
  ASSERT_TRUE(whole.failReason.isEmpty()) << whole.failReason.toStdString();
  EXPECT_TRUE(whole.picture == picture);

  // Padding right at the end of the first slice would read as the end of a text there.
  QByteArray padded = b64;
  padded[4 * 1024 * 1024 - 1] = '=';
  EXPECT_FALSE(ai_engine::sdReadPictureAnswer("{\"image\":\"" + padded + "\"}", "image", 1024).failReason.isEmpty());
}

}  // namespace
