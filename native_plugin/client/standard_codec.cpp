#include "native_plugin/client/standard_codec.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <utility>

namespace native_plugin {
namespace {

// Type bytes of the standard codec. The typed-array kinds and big integers are not part of our subset.
enum Type : std::uint8_t {
  kNull = 0,
  kTrue = 1,
  kFalse = 2,
  kInt32 = 3,
  kInt64 = 4,
  kFloat64 = 6,
  kString = 7,
  kList = 12,
  kMap = 13,
};

// The wire is little-endian whatever the machine; these keep it so.
template <class T>
void putLittleEndian(ByteWriter& out, T value) {
  std::uint8_t raw[sizeof(T)];
  std::memcpy(raw, &value, sizeof(T));
  if constexpr (std::endian::native == std::endian::big) std::reverse(raw, raw + sizeof(T));
  out.putBytes(raw, sizeof(T));
}

template <class T>
T getLittleEndian(ByteReader& in) {
  std::uint8_t raw[sizeof(T)];
  in.bytes(raw, sizeof(T));
  if constexpr (std::endian::native == std::endian::big) std::reverse(raw, raw + sizeof(T));
  T value;
  std::memcpy(&value, raw, sizeof(T));
  return value;
}

class Writer {
 public:
  explicit Writer(ByteWriter& out) : out_(out) {}

  void operator()(std::monostate) { out_.putByte(kNull); }
  void operator()(bool v) { out_.putByte(v ? kTrue : kFalse); }
  void operator()(std::int32_t v) {
    out_.putByte(kInt32);
    putLittleEndian(out_, v);
  }
  void operator()(std::int64_t v) {
    out_.putByte(kInt64);
    putLittleEndian(out_, v);
  }
  void operator()(double v) {
    out_.putByte(kFloat64);
    out_.alignTo(8);
    putLittleEndian(out_, v);
  }
  void operator()(const std::string& v) {
    out_.putByte(kString);
    out_.putSize(v.size());
    out_.putBytes(v.data(), v.size());
  }
  void operator()(const ChannelList& v) {
    out_.putByte(kList);
    out_.putSize(v.size());
    for (const auto& item : v) StandardCodec::write(out_, item);
  }
  void operator()(const ChannelMap& v) {
    out_.putByte(kMap);
    out_.putSize(v.size());
    for (const auto& entry : v) {
      StandardCodec::write(out_, entry.key);
      StandardCodec::write(out_, entry.value);
    }
  }

 private:
  ByteWriter& out_;
};

ChannelValue readValue(ByteReader& in, int depth) {
  if (depth > StandardCodec::kMaxDepth) throw CodecError("value nested too deeply");
  const std::uint8_t type = in.byte();
  switch (type) {
    case kNull:
      return ChannelValue();
    case kTrue:
      return ChannelValue(true);
    case kFalse:
      return ChannelValue(false);
    case kInt32:
      return ChannelValue(getLittleEndian<std::int32_t>(in));
    case kInt64:
      return ChannelValue(getLittleEndian<std::int64_t>(in));
    case kFloat64:
      in.alignTo(8);
      return ChannelValue(getLittleEndian<double>(in));
    case kString: {
      const std::size_t size = in.readLength(1, "text");
      std::string text(size, '\0');
      in.bytes(text.data(), size);
      return ChannelValue(std::move(text));
    }
    case kList: {
      // Every item takes at least one byte.
      const std::size_t size = in.readLength(1, "list");
      ChannelList list;
      list.reserve(size);
      for (std::size_t i = 0; i < size; ++i) list.push_back(readValue(in, depth + 1));
      return ChannelValue(std::move(list));
    }
    case kMap: {
      // Every entry takes at least a key byte and a value byte.
      const std::size_t size = in.readLength(2, "map");
      ChannelMap map;
      map.reserve(size);
      for (std::size_t i = 0; i < size; ++i) {
        ChannelValue key = readValue(in, depth + 1);
        ChannelValue value = readValue(in, depth + 1);
        map.push_back({std::move(key), std::move(value)});
      }
      return ChannelValue(std::move(map));
    }
    default:
      throw CodecError("unsupported value type " + std::to_string(type));
  }
}

}  // namespace

void ByteWriter::putBytes(const void* data, std::size_t size) {
  const auto* p = static_cast<const std::uint8_t*>(data);
  bytes_.insert(bytes_.end(), p, p + size);
}

void ByteWriter::putSize(std::size_t size) {
  if (size < 254) {
    putByte(static_cast<std::uint8_t>(size));
  } else if (size <= 0xffff) {
    putByte(254);
    putLittleEndian(*this, static_cast<std::uint16_t>(size));
  } else {
    if (size > std::numeric_limits<std::uint32_t>::max()) throw CodecError("value too large to encode");
    putByte(255);
    putLittleEndian(*this, static_cast<std::uint32_t>(size));
  }
}

void ByteWriter::alignTo(std::size_t alignment) {
  while (bytes_.size() % alignment != 0) bytes_.push_back(0);
}

std::uint8_t ByteReader::byte() {
  if (pos_ >= size_) throw CodecError("message ends early");
  return data_[pos_++];
}

void ByteReader::bytes(void* out, std::size_t size) {
  if (size > remaining()) throw CodecError("message ends early");
  if (size) std::memcpy(out, data_ + pos_, size);
  pos_ += size;
}

std::size_t ByteReader::readSize() {
  const std::uint8_t first = byte();
  if (first < 254) return first;
  if (first == 254) return getLittleEndian<std::uint16_t>(*this);
  return getLittleEndian<std::uint32_t>(*this);
}

std::size_t ByteReader::readLength(std::size_t itemBytes, const char* what) {
  const std::size_t size = readSize();
  if (size > remaining() / itemBytes) throw CodecError(std::string(what) + " longer than its message");
  return size;
}

void ByteReader::alignTo(std::size_t alignment) {
  const std::size_t mod = pos_ % alignment;
  if (mod == 0) return;
  const std::size_t skip = alignment - mod;
  if (skip > remaining()) throw CodecError("message ends early");
  pos_ += skip;
}

void ByteReader::expectEnd() const {
  if (!atEnd()) throw CodecError("message has " + std::to_string(remaining()) + " unread bytes");
}

std::vector<std::uint8_t> StandardCodec::encode(const ChannelValue& value) {
  ByteWriter out;
  write(out, value);
  return out.take();
}

ChannelValue StandardCodec::decode(const std::vector<std::uint8_t>& bytes) {
  return decode(bytes.data(), bytes.size());
}

ChannelValue StandardCodec::decode(const std::uint8_t* data, std::size_t size) {
  ByteReader in(data, size);
  ChannelValue value = read(in);
  in.expectEnd();
  return value;
}

void StandardCodec::write(ByteWriter& out, const ChannelValue& value) { std::visit(Writer(out), value.storage()); }

ChannelValue StandardCodec::read(ByteReader& in) { return readValue(in, 0); }

}  // namespace native_plugin
