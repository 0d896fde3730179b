#include "app/ai_engine/sd/sd_picture_answer.h"

#include <algorithm>
#include <cstring>

#include "app/cloud/picture_header.h"
#include "foundation/netx_wrapper/netx_body.h"

namespace ai_engine {
namespace {

// Enough base64 for any picture header Qt reads (a PNG's is in its first 33 bytes; a JPEG's frame
// header may follow tens of KB of metadata); a multiple of four, so that it decodes on its own.
constexpr qsizetype kSdHeadBase64Chars = 256 * 1024;
// The picture is decoded a slice at a time straight into its own array; a multiple of four, so that
// only the last slice may carry padding.
constexpr qsizetype kSdDecodeSliceChars = 4 * 1024 * 1024;

// Where a text lies in the answer, between its quotes.
struct SdTextSpan {
  qsizetype begin = 0;
  qsizetype end = 0;
  bool hasEscapes = false;
};

// Checks that a text is one JSON object, without building anything, and notes where the picture text
// lies: the value of the top-level `key`, or the first entry of the list there. A key given twice
// counts as its last, as the answer built as a value would have it.
class SdAnswerScan {
 public:
  SdAnswerScan(const QByteArray& text, const std::string& key)
      : data_(text.constData()), size_(text.size()), key_(key) {}

  bool run() {
    skipBlanks();
    if (pos_ >= size_ || data_[pos_] != '{' || !object(1)) return false;
    skipBlanks();
    return pos_ == size_;
  }

  bool hasPicture = false;
  SdTextSpan picture;

 private:
  // What a value stands for: nothing of note, the picture key's value, or the first entry of its list.
  enum class Role { plain, pictureValue, pictureEntry };

  void skipBlanks() {
    while (pos_ < size_ && (data_[pos_] == ' ' || data_[pos_] == '\t' || data_[pos_] == '\n' || data_[pos_] == '\r')) {
      ++pos_;
    }
  }

  bool value(int depth, Role role) {
    if (++values_ > netx_wrapper::netx_body::kMaxJsonValues) return false;
    skipBlanks();
    if (pos_ >= size_) return false;
    switch (data_[pos_]) {
      case '{':
        return object(depth + 1);
      case '[':
        return array(depth + 1, role == Role::pictureValue);
      case '"': {
        SdTextSpan span;
        if (!text(&span)) return false;
        if (role != Role::plain) {
          picture = span;
          hasPicture = true;
        }
        return true;
      }
      case 't':
        return literal("true");
      case 'f':
        return literal("false");
      case 'n':
        return literal("null");
      default:
        return number();
    }
  }

  bool object(int depth) {
    if (depth > netx_wrapper::netx_body::kMaxJsonDepth) return false;
    ++pos_;
    skipBlanks();
    if (pos_ < size_ && data_[pos_] == '}') {
      ++pos_;
      return true;
    }
    while (true) {
      skipBlanks();
      SdTextSpan name;
      if (pos_ >= size_ || data_[pos_] != '"' || !text(&name)) return false;
      skipBlanks();
      if (pos_ >= size_ || data_[pos_] != ':') return false;
      ++pos_;
      const bool isPictureKey = depth == 1 && isKey(name);
      if (isPictureKey) hasPicture = false;
      if (!value(depth, isPictureKey ? Role::pictureValue : Role::plain)) return false;
      skipBlanks();
      if (pos_ >= size_) return false;
      if (data_[pos_] == '}') {
        ++pos_;
        return true;
      }
      if (data_[pos_] != ',') return false;
      ++pos_;
    }
  }

  bool array(int depth, bool holdsPicture) {
    if (depth > netx_wrapper::netx_body::kMaxJsonDepth) return false;
    ++pos_;
    skipBlanks();
    if (pos_ < size_ && data_[pos_] == ']') {
      ++pos_;
      return true;
    }
    bool isFirst = true;
    while (true) {
      if (!value(depth, holdsPicture && isFirst ? Role::pictureEntry : Role::plain)) return false;
      isFirst = false;
      skipBlanks();
      if (pos_ >= size_) return false;
      if (data_[pos_] == ']') {
        ++pos_;
        return true;
      }
      if (data_[pos_] != ',') return false;
      ++pos_;
    }
  }

  static bool isHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

  bool text(SdTextSpan* span) {
    ++pos_;
    span->begin = pos_;
    while (pos_ < size_) {
      const char c = data_[pos_];
      if (c == '"') {
        span->end = pos_++;
        return true;
      }
      if (static_cast<unsigned char>(c) < 0x20) return false;
      if (c != '\\') {
        ++pos_;
        continue;
      }
      span->hasEscapes = true;
      if (++pos_ >= size_) return false;
      const char escaped = data_[pos_];
      if (escaped == 'u') {
        if (size_ - pos_ < 5) return false;
        for (int i = 1; i <= 4; ++i) {
          if (!isHex(data_[pos_ + i])) return false;
        }
        pos_ += 5;
      } else if (std::strchr("\"\\/bfnrt", escaped) != nullptr) {
        ++pos_;
      } else {
        return false;
      }
    }
    return false;
  }

  bool digits() {
    const qsizetype start = pos_;
    while (pos_ < size_ && data_[pos_] >= '0' && data_[pos_] <= '9') ++pos_;
    return pos_ > start;
  }

  bool number() {
    if (pos_ < size_ && data_[pos_] == '-') ++pos_;
    if (pos_ < size_ && data_[pos_] == '0') {
      ++pos_;
    } else if (!digits()) {
      return false;
    }
    if (pos_ < size_ && data_[pos_] == '.') {
      ++pos_;
      if (!digits()) return false;
    }
    if (pos_ < size_ && (data_[pos_] == 'e' || data_[pos_] == 'E')) {
      ++pos_;
      if (pos_ < size_ && (data_[pos_] == '+' || data_[pos_] == '-')) ++pos_;
      if (!digits()) return false;
    }
    return true;
  }

  bool literal(const char* word) {
    const qsizetype length = qsizetype(std::strlen(word));
    if (size_ - pos_ < length || std::memcmp(data_ + pos_, word, size_t(length)) != 0) return false;
    pos_ += length;
    return true;
  }

  bool isKey(const SdTextSpan& name) const {
    if (!name.hasEscapes) {
      return size_t(name.end - name.begin) == key_.size() &&
             std::memcmp(data_ + name.begin, key_.data(), key_.size()) == 0;
    }
    // Rare: a key written with escapes is read as JSON text on its own (the quotes around it included).
    const std::optional<Json> decoded =
        netx_wrapper::netx_body::parseJson(QByteArray::fromRawData(data_ + name.begin - 1, name.end - name.begin + 2));
    return decoded && decoded->is_string() && decoded->get_ref<const std::string&>() == key_;
  }

  const char* data_;
  qsizetype size_;
  const std::string& key_;
  qsizetype pos_ = 0;
  std::size_t values_ = 0;
};

const QString kSdNotBase64 = QStringLiteral("the WebUI picture is not valid base64");

}  // namespace

SdPictureAnswer sdReadPictureAnswer(const QByteArray& answer, const std::string& pictureKey, int maxSide) {
  SdPictureAnswer result;
  SdAnswerScan scan(answer, pictureKey);
  if (!scan.run()) {
    result.failReason = QStringLiteral("the WebUI answer is not a JSON object");
    return result;
  }
  if (!scan.hasPicture) {
    result.failReason = QStringLiteral("the WebUI answer holds no picture");
    return result;
  }
  QByteArray text =
      QByteArray::fromRawData(answer.constData() + scan.picture.begin, scan.picture.end - scan.picture.begin);
  if (scan.picture.hasEscapes) {
    // Base64 needs no escapes; a writer may still escape its "/" as "\/". Any other escape stands for a
    // character base64 has not.
    QByteArray plain;
    plain.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
      if (text[i] == '\\') {
        if (i + 1 >= text.size() || text[i + 1] != '/') {
          result.failReason = kSdNotBase64;
          return result;
        }
        ++i;
      }
      plain.append(text[i]);
    }
    text = std::move(plain);
  }
  // The header decides before the whole is decoded: a long text that starts like no picture, or like
  // one of gigapixels, is never decoded whole.
  const auto head = QByteArray::fromBase64Encoding(text.left(std::min(text.size(), kSdHeadBase64Chars)),
                                                   QByteArray::AbortOnBase64DecodingErrors);
  if (!head || head.decoded.isEmpty()) {
    result.failReason = kSdNotBase64;
    return result;
  }
  if (const auto fault = picture_header::resultFault(picture_header::declaredSize(head.decoded), maxSide,
                                                     QStringLiteral("the WebUI picture"))) {
    result.failReason = *fault;
    return result;
  }
  QByteArray picture;
  picture.reserve(text.size() / 4 * 3);
  for (qsizetype at = 0; at < text.size(); at += kSdDecodeSliceChars) {
    const qsizetype length = std::min(kSdDecodeSliceChars, text.size() - at);
    const QByteArray slice = QByteArray::fromRawData(text.constData() + at, length);
    // Padding ends the text: in any slice but the last it is a fault the slice alone would not show.
    const bool isLast = at + length == text.size();
    const auto decoded = QByteArray::fromBase64Encoding(slice, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || (!isLast && slice.contains('='))) {
      result.failReason = kSdNotBase64;
      return result;
    }
    picture.append(decoded.decoded);
  }
  result.picture = std::move(picture);
  return result;
}

}  // namespace ai_engine
