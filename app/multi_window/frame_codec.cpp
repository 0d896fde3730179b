#include "app/multi_window/frame_codec.h"

#include <string_view>

#include <QtEndian>

#include "foundation/base/json_limits.h"

namespace multi_window {

QByteArray encodeFrame(const Json& message) {
  // Replacing bad UTF-8 keeps a sender from ever throwing on a text it was handed.
  const std::string body = message.dump(-1, ' ', false, Json::error_handler_t::replace);
  QByteArray frame(4, Qt::Uninitialized);
  qToBigEndian(static_cast<quint32>(body.size()), frame.data());
  frame.append(body.data(), static_cast<qsizetype>(body.size()));
  return frame;
}

std::optional<Json> parseWithinFrameLimits(const char* begin, const char* end, QString& error) {
  base::JsonLimits limits;
  limits.maxDepth = kMaxFrameDepth;
  limits.maxMembersPerObject = kMaxObjectMembers;
  limits.maxElementsPerArray = kMaxFrameValues;
  limits.maxValues = kMaxFrameValues;
  limits.maxBytes = static_cast<std::size_t>(kMaxFrameBytes);
  QString why;
  std::optional<Json> parsed =
      base::parseJsonWithLimits(std::string_view(begin, static_cast<std::size_t>(end - begin)), limits, &why);
  if (!parsed) error = QStringLiteral("is refused: ") + why;
  return parsed;
}

std::optional<Json> parseWithinFrameLimits(const QByteArray& text, QString& error) {
  return parseWithinFrameLimits(text.constData(), text.constData() + text.size(), error);
}

void FrameReader::append(const QByteArray& bytes) {
  // Everything read so far has been cut: the new bytes are taken as they are, without a copy.
  if (offset_ == buffer_.size()) {
    buffer_ = bytes;
    offset_ = 0;
    reserveForFrame();
    return;
  }
  if (offset_ > 0 && offset_ >= buffer_.size() / 2) {
    buffer_.remove(0, offset_);
    offset_ = 0;
  }
  buffer_.append(bytes);
  reserveForFrame();
}

void FrameReader::reserveForFrame() {
  // A frame of megabytes comes in pieces of a socket buffer each; room for all of it at once spares the
  // copies of a buffer that grows piece by piece. Only for a length the cap allows.
  const qsizetype available = buffer_.size() - offset_;
  if (available < 4) return;
  const quint32 length = qFromBigEndian<quint32>(buffer_.constData() + offset_);
  if (length == 0 || length > static_cast<quint64>(maxFrameBytes_) || available - 4 >= qsizetype(length)) return;
  buffer_.reserve(offset_ + 4 + static_cast<qsizetype>(length));
}

FrameReader::Status FrameReader::nextBody(QByteArray& holder, std::string_view& body, QString& error) {
  const qsizetype available = buffer_.size() - offset_;
  if (available < 4) return Status::needMore;
  const quint32 length = qFromBigEndian<quint32>(buffer_.constData() + offset_);
  if (length == 0) {
    error = QStringLiteral("empty frame");
    return Status::error;
  }
  if (length > static_cast<quint64>(maxFrameBytes_)) {
    error = QStringLiteral("frame of %1 bytes is over the limit of %2").arg(length).arg(maxFrameBytes_);
    return Status::error;
  }
  if (available - 4 < static_cast<qsizetype>(length)) return Status::needMore;

  holder = buffer_;
  body = std::string_view(holder.constData() + offset_ + 4, length);
  offset_ += 4 + static_cast<qsizetype>(length);
  return Status::frame;
}

FrameReader::Status FrameReader::next(Json& message, QString& error) {
  QByteArray holder;
  std::string_view body;
  const Status status = nextBody(holder, body, error);
  if (status != Status::frame) return status;
  std::optional<Json> parsed = parseFrameBody(body, error);
  if (!parsed) return Status::error;
  message = std::move(*parsed);
  return Status::frame;
}

std::optional<Json> parseFrameBody(std::string_view body, QString& error) {
  QString why;
  std::optional<Json> parsed = parseWithinFrameLimits(body.data(), body.data() + body.size(), why);
  if (!parsed) {
    error = QStringLiteral("frame ") + why;
    return std::nullopt;
  }
  if (!parsed->is_object()) {
    error = QStringLiteral("frame is not a JSON object");
    return std::nullopt;
  }
  return parsed;
}

}  // namespace multi_window
