#pragma once

#include <string>

#include <QByteArray>
#include <QString>

namespace ai_engine {

// A WebUI generation answer's picture, or why there is none.
struct SdPictureAnswer {
  QByteArray picture;  // decoded and checked; empty on failure
  QString failReason;  // empty when there is a picture
};

// Takes the picture out of a generation answer: the text under the top-level key `pictureKey`, or the
// first entry of the list there, checked as strict base64 of a picture of at most `maxSide` pixels a
// side. The answer is tens of MB, nearly all of it that one text; building the whole answer as JSON
// held it three times over (the answer, the parser's growing token and the value's own copy), so the
// answer is only checked as JSON in place and the picture decoded from where it lies. Nesting and
// value counts are bounded as for any answer.
SdPictureAnswer sdReadPictureAnswer(const QByteArray& answer, const std::string& pictureKey, int maxSide);

}  // namespace ai_engine
