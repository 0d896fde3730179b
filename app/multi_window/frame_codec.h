#pragma once

#include <QByteArray>
#include <QString>

#include "foundation/base/json.h"

namespace multi_window {

// Every message between windows is one frame: a 4-byte big-endian length, then that many bytes of
// one JSON object in UTF-8.
inline constexpr qsizetype kMaxFrameBytes = 16 * 1024 * 1024;
// Deeper values are refused: the hub re-encodes arguments it forwards, and encoding recurses.
inline constexpr int kMaxFrameDepth = 64;

QByteArray encodeFrame(const Json& message);

// Cuts a byte stream into messages, however the bytes arrive. After an error the stream cannot be
// trusted any more; the owner drops the connection.
class FrameReader {
 public:
  enum class Status { needMore, frame, error };

  void append(const QByteArray& bytes);
  Status next(Json& message, QString& error);

 private:
  QByteArray buffer_;
  qsizetype offset_ = 0;
};

}  // namespace multi_window
