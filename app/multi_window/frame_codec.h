#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include <QByteArray>
#include <QString>

#include "foundation/base/json.h"

namespace multi_window {

// Every message between windows is one frame: a 4-byte big-endian length, then that many bytes of
// one JSON object in UTF-8.
// Messages between windows are small (calls with a few prompt words, window operations). A frame of
// 4 MiB parses within the UI thread's 50 ms (one long text: 20 ms); 8 MiB of text took 50-240 ms.
inline constexpr qsizetype kMaxFrameBytes = 4 * 1024 * 1024;
// A peer that has not registered yet has nothing to say but its registration; anything bigger is
// refused before its body is read, so a stranger cannot make the hub buffer or parse megabytes.
inline constexpr qsizetype kMaxUnregisteredFrameBytes = 4 * 1024;
// Deeper values are refused: the hub re-encodes arguments it forwards, and encoding recurses.
inline constexpr int kMaxFrameDepth = 64;
// An ordered object finds each key by walking the keys it holds, so whoever reads a message pays
// with the square of an object's size; no message between windows needs objects anywhere near this big.
inline constexpr int kMaxObjectMembers = 256;
// What one frame may cost to parse: values are what the time goes on.
inline constexpr std::size_t kMaxFrameValues = 50'000;
// A frame body this long or longer is parsed in a worker by the connection that receives it: a frame at
// the caps took 125-166 ms on a busy machine, and a window must not stop answering for that. A shorter
// body holds at most some 8,000 values, a few milliseconds at worst, and most calls are far smaller.
inline constexpr qsizetype kParseInWorkerBytes = 16 * 1024;

QByteArray encodeFrame(const Json& message);

// Parses one JSON text within the frames' limits on size, nesting, object size and values, in time
// linear in the text. Nothing, with the reason in `error`, when the text is not JSON or goes over a
// limit; never throws.
std::optional<Json> parseWithinFrameLimits(const char* begin, const char* end, QString& error);
std::optional<Json> parseWithinFrameLimits(const QByteArray& text, QString& error);
// One frame's body as a message: a JSON object within the limits. Nothing, with the reason in `error`,
// otherwise. Touches nothing but its arguments, so it may run on any thread.
std::optional<Json> parseFrameBody(std::string_view body, QString& error);

// Cuts a byte stream into messages, however the bytes arrive. After an error the stream cannot be
// trusted any more; the owner drops the connection.
class FrameReader {
 public:
  enum class Status { needMore, frame, error };

  void append(const QByteArray& bytes);
  Status next(Json& message, QString& error);
  // Like next(), but leaves the body unparsed (see parseFrameBody). `body` points into `holder`, which
  // shares the reader's bytes without copying them and keeps them for as long as it lives.
  Status nextBody(QByteArray& holder, std::string_view& body, QString& error);

  // The largest frame the next reads accept (kMaxFrameBytes unless set).
  void setMaxFrameBytes(qsizetype bytes) { maxFrameBytes_ = bytes; }
  qsizetype maxFrameBytes() const { return maxFrameBytes_; }

 private:
  void reserveForFrame();

  QByteArray buffer_;
  qsizetype offset_ = 0;
  qsizetype maxFrameBytes_ = kMaxFrameBytes;
};

}  // namespace multi_window
