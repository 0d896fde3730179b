#pragma once

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string_view>

#include <QByteArray>
#include <QString>

#include "foundation/base/json.h"

namespace base {

// Bounds for JSON that comes from outside (HTTP answers, gRPC data, frames from other processes,
// files, start text): a peer must not be able to exhaust the stack with brackets or hold the UI
// thread with one huge message. Parsing takes time linear in the text; what a parse can cost is
// bounded by the number of values and the size of the text, so those two caps keep any accepted
// message inside the UI thread's 50 ms: in an optimised build on a busy machine, a text at the value
// cap took 11-16 ms and a 4 MiB text of one long string 20 ms, while 8 MiB of one string already
// took 50-240 ms (bench/json_limits_bench). The member cap bounds what the ordered objects cost
// their readers afterwards: each lookup walks the members one by one.
struct JsonLimits {
  static constexpr int kDefaultMaxDepth = 512;
  static constexpr std::size_t kDefaultMaxMembersPerObject = 4'096;
  static constexpr std::size_t kDefaultMaxElementsPerArray = 100'000;
  static constexpr std::size_t kDefaultMaxValues = 100'000;
  static constexpr std::size_t kDefaultMaxBytes = std::size_t(4) * 1024 * 1024;
  static constexpr std::size_t kNoByteLimit = std::size_t(-1);

  int maxDepth = kDefaultMaxDepth;  // objects and arrays open at once
  std::size_t maxMembersPerObject = kDefaultMaxMembersPerObject;
  std::size_t maxElementsPerArray = kDefaultMaxElementsPerArray;
  std::size_t maxValues = kDefaultMaxValues;  // every value of the text, containers included
  std::size_t maxBytes = kDefaultMaxBytes;    // the text itself, checked before parsing
};

// Parses `text` as one JSON value within `limits`. Unlike the library's own DOM parser, which
// looks every new key up member by member (so 150,000 keys in one object take tens of seconds),
// this takes time linear in the text. Duplicate keys behave as in the library: the first position,
// the last value. Answers none, with the reason in `error`, when the text is not JSON or breaks a
// limit; parsing stops at the first member or element beyond a limit. Never throws for bad text.
// This is the only place in the program that parses JSON text.
std::optional<Json> parseJsonWithLimits(std::string_view text, const JsonLimits& limits = {}, QString* error = nullptr);
inline std::optional<Json> parseJsonWithLimits(const char* text, const JsonLimits& limits = {},
                                               QString* error = nullptr) {
  return parseJsonWithLimits(std::string_view(text), limits, error);
}
std::optional<Json> parseJsonWithLimits(const QByteArray& text, const JsonLimits& limits = {},
                                        QString* error = nullptr);
// The text in UTF-8.
std::optional<Json> parseJsonWithLimits(const QString& text, const JsonLimits& limits = {}, QString* error = nullptr);

// For readers that treat bad text like the library's parse without exceptions: the value, or a
// discarded one (`is_discarded()`, neither object nor array) when the text is not JSON or breaks a
// limit.
Json parseJsonOrDiscarded(std::string_view text, const JsonLimits& limits = {});
inline Json parseJsonOrDiscarded(const char* text, const JsonLimits& limits = {}) {
  return parseJsonOrDiscarded(std::string_view(text), limits);
}
Json parseJsonOrDiscarded(const QByteArray& text, const JsonLimits& limits = {});
Json parseJsonOrDiscarded(const QString& text, const JsonLimits& limits = {});

// Raised by parseJsonOrThrow with the reason the text was refused.
class JsonTextError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// For readers whose callers catch a bad text as an exception.
Json parseJsonOrThrow(std::string_view text, const JsonLimits& limits = {});
inline Json parseJsonOrThrow(const char* text, const JsonLimits& limits = {}) {
  return parseJsonOrThrow(std::string_view(text), limits);
}
Json parseJsonOrThrow(const QByteArray& text, const JsonLimits& limits = {});
Json parseJsonOrThrow(const QString& text, const JsonLimits& limits = {});

}  // namespace base
