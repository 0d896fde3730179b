#include "app/multi_window/frame_codec.h"

#include <QtEndian>

namespace multi_window {

QByteArray encodeFrame(const Json& message) {
  // Replacing bad UTF-8 keeps a sender from ever throwing on a text it was handed.
  const std::string body = message.dump(-1, ' ', false, Json::error_handler_t::replace);
  QByteArray frame(4, Qt::Uninitialized);
  qToBigEndian(static_cast<quint32>(body.size()), frame.data());
  frame.append(body.data(), static_cast<qsizetype>(body.size()));
  return frame;
}

void FrameReader::append(const QByteArray& bytes) {
  if (offset_ > 0 && offset_ >= buffer_.size() / 2) {
    buffer_.remove(0, offset_);
    offset_ = 0;
  }
  buffer_.append(bytes);
}

FrameReader::Status FrameReader::next(Json& message, QString& error) {
  const qsizetype available = buffer_.size() - offset_;
  if (available < 4) return Status::needMore;
  const quint32 length = qFromBigEndian<quint32>(buffer_.constData() + offset_);
  if (length == 0) {
    error = QStringLiteral("empty frame");
    return Status::error;
  }
  if (length > static_cast<quint64>(kMaxFrameBytes)) {
    error = QStringLiteral("frame of %1 bytes is over the limit").arg(length);
    return Status::error;
  }
  if (available - 4 < static_cast<qsizetype>(length)) return Status::needMore;

  const char* begin = buffer_.constData() + offset_ + 4;
  offset_ += 4 + static_cast<qsizetype>(length);

  bool tooDeep = false;
  Json::parser_callback_t limitDepth = [&tooDeep](int depth, Json::parse_event_t, Json&) {
    if (depth > kMaxFrameDepth) tooDeep = true;
    return !tooDeep;
  };
  Json parsed = Json::parse(begin, begin + length, limitDepth, false);
  if (tooDeep) {
    error = QStringLiteral("frame nests deeper than %1 levels").arg(kMaxFrameDepth);
    return Status::error;
  }
  if (parsed.is_discarded()) {
    error = QStringLiteral("frame is not valid JSON");
    return Status::error;
  }
  if (!parsed.is_object()) {
    error = QStringLiteral("frame is not a JSON object");
    return Status::error;
  }
  message = std::move(parsed);
  return Status::frame;
}

}  // namespace multi_window
