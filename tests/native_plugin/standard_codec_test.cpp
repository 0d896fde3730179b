/*
 * Tests the standard value codec and the method codec built on it. The value tests cover round
 * trips of every value kind and the exact wire layout: a type byte, then sizes in one, three or
 * five bytes, little-endian integers, and doubles padded to an 8-byte offset from the message
 * start. Malformed input must throw CodecError rather than crash, including truncation, over-deep
 * nesting, trailing bytes and declared lengths larger than the message, checked through fixed
 * cases, every prefix of a message and seeded random bytes. A method call is a text method name
 * followed by an argument value. An envelope is kind 0 with a value, or kind 1 with code, message
 * and details, and an empty envelope means not implemented.
 */
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "native_plugin/client/channel_value.h"
#include "native_plugin/client/standard_codec.h"
#include "native_plugin/client/standard_method_codec.h"

using native_plugin::ChannelList;
using native_plugin::ChannelMap;
using native_plugin::ChannelValue;
using native_plugin::CodecError;
using native_plugin::MethodReply;
using native_plugin::StandardCodec;
using native_plugin::StandardMethodCodec;
using Bytes = std::vector<std::uint8_t>;

namespace native_plugin {
// Defining PrintTo in the value's own namespace lets gtest print ChannelValue through describe in
// failed expectations.
void PrintTo(const ChannelValue& value, std::ostream* os) { *os << describe(value); }
}  // namespace native_plugin

namespace {
// One value mixes text and int32 map keys, a list holding int32, int64, double, null and bool, and
// an empty list and map two levels down.
ChannelValue nested() {
  return ChannelValue(ChannelMap{
      {"path", "/Applications/Adobe Photoshop 2024"},
      {"sizes", ChannelList{std::int32_t{1}, std::int64_t{1} << 40, 2.5, nullptr, true}},
      {std::int32_t{7}, ChannelMap{{"deep", ChannelList{ChannelList{}, ChannelMap{}}}}},
  });
}
}  // namespace

TEST(StandardCodecTest, EveryTypeRoundTrips) {
  const std::vector<ChannelValue> cases = {
      ChannelValue(),
      ChannelValue(true),
      ChannelValue(false),
      ChannelValue(std::int32_t{0}),
      ChannelValue(std::numeric_limits<std::int32_t>::min()),
      ChannelValue(std::numeric_limits<std::int32_t>::max()),
      ChannelValue(std::int64_t{-3}),
      ChannelValue(std::numeric_limits<std::int64_t>::max()),
      ChannelValue(0.1),
      ChannelValue(-1e300),
      ChannelValue(std::numeric_limits<double>::infinity()),
      ChannelValue(""),
      ChannelValue("图像 🎨 text"),
      ChannelValue(std::string(253, 'a')),    // the largest one-byte size
      ChannelValue(std::string(254, 'b')),    // two-byte size
      ChannelValue(std::string(65535, 'c')),  // the largest two-byte size
      ChannelValue(std::string(65536, 'd')),  // four-byte size
      ChannelValue(ChannelList{}),
      ChannelValue(ChannelMap{}),
      nested(),
  };
  for (const auto& value : cases) {
    // The failure label is cut to 40 characters because some cases hold strings of up to 65536
    // characters.
    EXPECT_EQ(StandardCodec::decode(StandardCodec::encode(value)), value) << describe(value).substr(0, 40);
  }
}

TEST(StandardCodecTest, WireLayoutMatchesTheStandardCodec) {
  // Integers little-endian; int32 and int64 keep their own type bytes.
  EXPECT_EQ(StandardCodec::encode(ChannelValue(std::int32_t{7})), (Bytes{3, 7, 0, 0, 0}));
  // Type 4, then -2 in two's complement: 0xfe followed by seven 0xff bytes.
  EXPECT_EQ(StandardCodec::encode(ChannelValue(std::int64_t{-2})),
            (Bytes{4, 0xfe, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff}));
  EXPECT_EQ(StandardCodec::encode(ChannelValue("ab")), (Bytes{7, 2, 'a', 'b'}));
  const Bytes size254 = StandardCodec::encode(ChannelValue(std::string(254, 'x')));
  // A size of 254 uses the marker 254 and then 254 as a 16-bit little-endian number, giving the
  // bytes 254 and 0.
  EXPECT_EQ(Bytes(size254.begin(), size254.begin() + 4), (Bytes{7, 254, 254, 0}));
  const Bytes size65536 = StandardCodec::encode(ChannelValue(std::string(65536, 'x')));
  // A size of 65536 uses the marker 255 and then four bytes 0, 0, 1, 0.
  EXPECT_EQ(Bytes(size65536.begin(), size65536.begin() + 6), (Bytes{7, 255, 0, 0, 1, 0}));

  // A double is aligned to 8 bytes from the start of the whole message.
  const Bytes list = StandardCodec::encode(ChannelValue(ChannelList{"a", 1.5}));
  // The list header is 12 and 2, and "a" is 7, 1, 'a', so the double's type byte 6 sits at offset
  // 5. Two zero bytes pad offsets 6 and 7, and 1.5 fills offsets 8 to 15 as 00 00 00 00 00 00 f8
  // 3f.
  const Bytes expected = {12, 2, 7, 1, 'a', 6, 0, 0, 0, 0, 0, 0, 0, 0, 0xf8, 0x3f};
  EXPECT_EQ(list, expected);

  const Bytes map = StandardCodec::encode(ChannelValue(ChannelMap{{"k", nullptr}, {std::int32_t{1}, false}}));
  // The bytes read as map 13 with 2 entries: key "k" as 7, 1, 'k' with null 0, then key int32 1 as
  // 3, 1, 0, 0, 0 with false as 2.
  EXPECT_EQ(map, (Bytes{13, 2, 7, 1, 'k', 0, 3, 1, 0, 0, 0, 2}));
}

TEST(StandardCodecTest, MalformedBytesGiveACodecError) {
  std::vector<std::uint8_t> tooDeep;
  // Builds kMaxDepth + 10 one-item lists, each 12 and 1, nested inside each other and ending in a
  // null, deeper than the decoder allows.
  for (int i = 0; i < StandardCodec::kMaxDepth + 10; ++i) {
    tooDeep.push_back(12);
    tooDeep.push_back(1);
  }
  tooDeep.push_back(0);

  // In "list count beyond the message" the five-byte size after 255 declares 0x7fffffff items. In
  // "double without its padding" a double at offset 1 needs seven padding bytes and eight value
  // bytes, but only two follow. In "trailing bytes" a complete null is followed by one unread
  // byte, which is refused because decode must use up its input.
  const std::vector<std::pair<const char*, Bytes>> cases = {
      {"empty", {}},
      {"truncated int32", {3, 1, 2}},
      {"truncated int64", {4, 1, 2, 3, 4}},
      {"big integer type", {5, 1, '1'}},
      {"typed array type", {8, 0}},
      {"unknown type", {99}},
      {"text longer than the message", {7, 10, 'a'}},
      {"two-byte size cut off", {7, 254, 1}},
      {"four-byte size cut off", {7, 255, 1, 0}},
      {"list count beyond the message", {12, 255, 0xff, 0xff, 0xff, 0x7f, 0}},
      {"map count beyond the message", {13, 3, 0, 0}},
      {"map key without value", {13, 1, 7, 1, 'k'}},
      {"double without its padding", {6, 0, 0}},
      {"trailing bytes", {0, 0}},
      {"nested too deeply", tooDeep},
  };
  for (const auto& [name, bytes] : cases) {
    EXPECT_THROW(StandardCodec::decode(bytes), CodecError) << name;
  }
}

TEST(StandardCodecTest, DeclaredLengthsBeyondTheMessageAreRefusedBeforeAllocating) {
  // Each declares far more than it carries; reserving the declared size first would ask for up to
  // 4 GiB and end the program rather than fail the message.
  const std::vector<std::pair<const char*, Bytes>> values = {
      {"text of 4 GiB", {7, 255, 255, 255, 255, 255}},
      {"text of 4 GiB with some bytes", {7, 255, 255, 255, 255, 255, 'a', 'b', 'c'}},
      {"text of 64 KiB in a short message", {7, 254, 255, 255, 'a'}},
      {"text one byte short", {7, 3, 'a', 'b'}},
      {"list of 4 G items", {12, 255, 255, 255, 255, 255, 0}},
      {"map of 4 G entries", {13, 255, 255, 255, 255, 255, 0, 0}},
      {"map one entry short", {13, 2, 0, 0, 0}},
      {"oversized text inside a list", {12, 1, 7, 255, 255, 255, 255, 255}},
      {"oversized text as a map key", {13, 1, 7, 255, 0, 0, 0, 1, 0}},
  };
  for (const auto& [name, bytes] : values) EXPECT_THROW(StandardCodec::decode(bytes), CodecError) << name;

  // The method codec goes through the same length checks: a method name, an error code after kind
  // 1, and a success value after kind 0.
  const Bytes hugeMethodName = {7, 255, 255, 255, 255, 255, 0};
  EXPECT_THROW(StandardMethodCodec::decodeMethodCall(hugeMethodName), CodecError);
  const Bytes hugeErrorCode = {1, 7, 255, 255, 255, 255, 255, 0, 0};
  EXPECT_THROW(StandardMethodCodec::decodeEnvelope(hugeErrorCode), CodecError);
  const Bytes hugeSuccessValue = {0, 7, 255, 255, 255, 255, 255};
  EXPECT_THROW(StandardMethodCodec::decodeEnvelope(hugeSuccessValue), CodecError);
}

TEST(StandardCodecTest, NoPrefixOfAMessageAndNoRandomBytesCrash) {
  const Bytes whole = StandardMethodCodec::encodeMethodCall({"launchApplication", nested()});
  // Every strict prefix must throw, from the empty one at cut 0 to the message missing only its
  // last byte.
  for (std::size_t cut = 0; cut < whole.size(); ++cut) {
    EXPECT_THROW(StandardMethodCodec::decodeMethodCall(Bytes(whole.begin(), whole.begin() + cut)), CodecError)
        << "cut at " << cut;
  }

  // A fixed seed makes the 3000 inputs the same on every run.
  std::mt19937 random(20240229);
  for (int round = 0; round < 3000; ++round) {
    Bytes bytes(random() % 40);
    // Lengths run from 0 to 39 and bytes from 0 to 15, so most type bytes are known and decoding
    // gets past the first byte.
    for (auto& b : bytes) b = static_cast<std::uint8_t>(random() % 16);  // mostly valid type bytes
    // Only CodecError is caught, so any other exception or a crash fails the test. When decode
    // throws, the envelope decode is skipped for that round.
    try {
      StandardCodec::decode(bytes);
      StandardMethodCodec::decodeEnvelope(bytes);
    } catch (const CodecError&) {
    }
  }
}

TEST(StandardMethodCodecTest, CallsAndEnvelopesRoundTrip) {
  const auto call = StandardMethodCodec::decodeMethodCall(
      StandardMethodCodec::encodeMethodCall({"launchApplication", ChannelMap{{"path", "Photoshop"}}}));
  EXPECT_EQ(call.method, "launchApplication");
  EXPECT_EQ(call.arguments, ChannelValue(ChannelMap{{"path", "Photoshop"}}));

  const auto success = StandardMethodCodec::decodeEnvelope(StandardMethodCodec::encodeSuccessEnvelope("Windows 10+"));
  EXPECT_EQ(success.kind, MethodReply::Kind::success);
  EXPECT_EQ(success.value, ChannelValue("Windows 10+"));

  const auto error = StandardMethodCodec::decodeEnvelope(
      StandardMethodCodec::encodeErrorEnvelope("launch_failed", "no such app", ChannelList{std::int32_t{2}}));
  EXPECT_EQ(error.kind, MethodReply::Kind::error);
  EXPECT_EQ(error.errorCode, "launch_failed");
  EXPECT_EQ(error.errorMessage, "no such app");
  EXPECT_EQ(error.errorDetails, ChannelValue(ChannelList{std::int32_t{2}}));

  // An error without a message carries null in its place.
  const Bytes bare = StandardMethodCodec::encodeErrorEnvelope("x");
  // The bytes are kind 1, code "x" as 7, 1, 'x', then null for the message and null for the
  // details.
  EXPECT_EQ(bare, (Bytes{1, 7, 1, 'x', 0, 0}));
  // A null message decodes as the empty string.
  EXPECT_EQ(StandardMethodCodec::decodeEnvelope(bare).errorMessage, "");

  // An empty envelope is not an error: it decodes as not implemented, unlike
  // StandardCodec::decode, which throws on empty input.
  EXPECT_EQ(StandardMethodCodec::decodeEnvelope({}).kind, MethodReply::Kind::notImplemented);
}

TEST(StandardMethodCodecTest, MalformedCallsAndEnvelopesGiveACodecError) {
  // A call needs a text name, an argument value and nothing after them; the type 3 in the second
  // case is an int32, not text.
  const std::vector<std::pair<const char*, Bytes>> calls = {
      {"empty", {}},
      {"method name not text", {3, 1, 0, 0, 0, 0}},
      {"no arguments", {7, 1, 'a'}},
      {"trailing bytes", {7, 1, 'a', 0, 0}},
  };
  for (const auto& [name, bytes] : calls)
    EXPECT_THROW(StandardMethodCodec::decodeMethodCall(bytes), CodecError) << name;

  // Only kinds 0 and 1 are known. The message slot must be text or null, so type byte 1 is
  // refused, details must be present, and a success carrying null must not be followed by another
  // byte.
  const std::vector<std::pair<const char*, Bytes>> envelopes = {
      {"unknown envelope", {2, 0}},
      {"success without value", {0}},
      {"error code not text", {1, 0, 0, 0}},
      {"error message not text", {1, 7, 1, 'x', 1, 0}},
      {"error without details", {1, 7, 1, 'x', 0}},
      {"trailing bytes", {0, 0, 0}},
  };
  for (const auto& [name, bytes] : envelopes)
    EXPECT_THROW(StandardMethodCodec::decodeEnvelope(bytes), CodecError) << name;
}
