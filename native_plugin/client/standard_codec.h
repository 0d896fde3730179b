#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "native_plugin/client/channel_value.h"

namespace native_plugin {

// Bytes that are not a value of our codec subset: truncated, trailing, of an unknown type, or nested
// deeper than we follow. Bytes from the other side of a channel are outside input; they end here,
// never in a crash.
class CodecError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Writes values at the end of one message buffer; alignment counts from the buffer's start.
class ByteWriter {
 public:
  void putByte(std::uint8_t byte) { bytes_.push_back(byte); }
  void putBytes(const void* data, std::size_t size);
  void putSize(std::size_t size);
  void alignTo(std::size_t alignment);
  std::vector<std::uint8_t> take() { return std::move(bytes_); }

 private:
  std::vector<std::uint8_t> bytes_;
};

// Reads values from one message buffer; every read checks the bytes that remain.
class ByteReader {
 public:
  ByteReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  explicit ByteReader(const std::vector<std::uint8_t>& bytes) : ByteReader(bytes.data(), bytes.size()) {}

  std::uint8_t byte();
  void bytes(void* out, std::size_t size);
  std::size_t readSize();
  // A declared length of `itemBytes`-byte items, refused (CodecError naming `what`) when the bytes
  // left cannot hold that many: nothing is allocated for a length the message does not carry.
  std::size_t readLength(std::size_t itemBytes, const char* what);
  void alignTo(std::size_t alignment);
  std::size_t remaining() const { return size_ - pos_; }
  bool atEnd() const { return pos_ == size_; }
  // Fails unless every byte was read: a message with bytes left over is not the value it claims.
  void expectEnd() const;

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

// The standard message codec, as far as our channels use it.
class StandardCodec {
 public:
  // Nesting of lists and maps beyond this is refused rather than followed down the stack.
  static constexpr int kMaxDepth = 256;

  static std::vector<std::uint8_t> encode(const ChannelValue& value);
  // One whole message; throws CodecError.
  static ChannelValue decode(const std::vector<std::uint8_t>& bytes);
  static ChannelValue decode(const std::uint8_t* data, std::size_t size);

  static void write(ByteWriter& out, const ChannelValue& value);
  static ChannelValue read(ByteReader& in);
};

}  // namespace native_plugin
