/*
 * Frames are a 4-byte big-endian body length followed by a JSON text. encodeFrame builds one,
 * parseWithinFrameLimits parses a body while bounding nesting depth and object size, and
 * FrameReader buffers incoming bytes and takes whole frames off the front, rejecting empty,
 * oversized, unparsable or non-object frames.
 */
#include "app/multi_window/hub/frame_codec.h"

#include <vector>

#include <QtEndian>

namespace multi_window {

QByteArray encodeFrame(const Json& message) {
  // Replacing bad UTF-8 keeps a sender from ever throwing on a text it was handed.
  const std::string body = message.dump(-1, ' ', false, Json::error_handler_t::replace);
  // For example, the body {"a":1} is 7 bytes and gets the header 00 00 00 07.
  QByteArray frame(4, Qt::Uninitialized);
  qToBigEndian(static_cast<quint32>(body.size()), frame.data());
  frame.append(body.data(), static_cast<qsizetype>(body.size()));
  return frame;
}

std::optional<Json> parseWithinFrameLimits(const char* begin, const char* end, QString& error) {
  enum class Breach { none, depth, members };
  Breach breach = Breach::none;
  // Members seen so far in each object being read, innermost last; never deeper than the depth limit.
  std::vector<int> members;
  // Once a limit is passed, everything after is discarded: the rest is only scanned, never stored.
  Json::parser_callback_t withinLimits = [&breach, &members](int depth, Json::parse_event_t event, Json&) {
    // After a breach every later value is refused as well, so nothing more is stored.
    if (breach != Breach::none) return false;
    if (depth > kMaxFrameDepth) {
      breach = Breach::depth;
      return false;
    }
    switch (event) {
      case Json::parse_event_t::object_start:
        members.push_back(0);
        break;
      case Json::parse_event_t::key:
        // Counts keys in the innermost open object; the key that takes the count past
        // kMaxObjectMembers is the breach.
        if (members.empty() || ++members.back() > kMaxObjectMembers) {
          breach = Breach::members;
          return false;
        }
        break;
      case Json::parse_event_t::object_end:
        if (!members.empty()) members.pop_back();
        break;
      default:
        break;
    }
    return true;
  };
  // With exceptions off, bad JSON gives a discarded value instead of a throw.
  Json parsed = Json::parse(begin, end, withinLimits, false);
  // Breaches are checked first: a root refused by the callback also reads as discarded, and this
  // gives the more specific error.
  switch (breach) {
    case Breach::depth:
      error = QStringLiteral("nests deeper than %1 levels").arg(kMaxFrameDepth);
      return std::nullopt;
    case Breach::members:
      error = QStringLiteral("has an object of more than %1 members").arg(kMaxObjectMembers);
      return std::nullopt;
    case Breach::none:
      break;
  }
  if (parsed.is_discarded()) {
    error = QStringLiteral("is not JSON");
    return std::nullopt;
  }
  return parsed;
}

std::optional<Json> parseWithinFrameLimits(const QByteArray& text, QString& error) {
  return parseWithinFrameLimits(text.constData(), text.constData() + text.size(), error);
}

void FrameReader::append(const QByteArray& bytes) {
  // The consumed prefix is dropped only once it is at least half the buffer, so bytes are moved
  // rarely rather than on every append.
  if (offset_ > 0 && offset_ >= buffer_.size() / 2) {
    buffer_.remove(0, offset_);
    offset_ = 0;
  }
  buffer_.append(bytes);
}

FrameReader::Status FrameReader::next(Json& message, QString& error) {
  const qsizetype available = buffer_.size() - offset_;
  // Fewer than 4 bytes means not even the length can be read yet.
  if (available < 4) return Status::needMore;
  const quint32 length = qFromBigEndian<quint32>(buffer_.constData() + offset_);
  if (length == 0) {
    error = QStringLiteral("empty frame");
    return Status::error;
  }
  // Rejected as soon as the header arrives, before any of the oversized body is buffered.
  if (length > static_cast<quint64>(maxFrameBytes_)) {
    error = QStringLiteral("frame of %1 bytes is over the limit of %2").arg(length).arg(maxFrameBytes_);
    return Status::error;
  }
  // For example, a length of 10 with 12 bytes available leaves 8 after the header, so it waits for
  // more.
  if (available - 4 < static_cast<qsizetype>(length)) return Status::needMore;

  const char* begin = buffer_.constData() + offset_ + 4;
  // Advanced before parsing, so a frame that fails to parse is consumed all the same; begin stays
  // valid because nothing appends in between.
  offset_ += 4 + static_cast<qsizetype>(length);

  QString why;
  std::optional<Json> parsed = parseWithinFrameLimits(begin, begin + length, why);
  if (!parsed) {
    error = QStringLiteral("frame ") + why;
    return Status::error;
  }
  // Only objects count as frames; a valid array or number is an error.
  if (!parsed->is_object()) {
    error = QStringLiteral("frame is not a JSON object");
    return Status::error;
  }
  message = std::move(*parsed);
  return Status::frame;
}

}  // namespace multi_window
