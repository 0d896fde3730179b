#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include <QString>

#include "foundation/base/json.h"

namespace base {

// Bounds for JSON that comes from outside (HTTP answers, frames from other processes): a peer
// must not be able to exhaust the stack with brackets or hold the UI thread with one huge object.
struct JsonLimits {
  static constexpr int kDefaultMaxDepth = 512;
  static constexpr std::size_t kDefaultMaxMembersPerObject = 10'000;
  static constexpr std::size_t kDefaultMaxElementsPerArray = 1'000'000;

  int maxDepth = kDefaultMaxDepth;  // objects and arrays open at once
  std::size_t maxMembersPerObject = kDefaultMaxMembersPerObject;
  std::size_t maxElementsPerArray = kDefaultMaxElementsPerArray;
};

// Parses `text` as one JSON value within `limits`. Unlike the library's own DOM parser, which
// looks every new key up member by member (so 150,000 keys in one object take tens of seconds),
// this takes time linear in the text. Duplicate keys behave as in the library: the first position,
// the last value. Answers none, with the reason in `error`, when the text is not JSON or breaks a
// limit; parsing stops at the first member or element beyond a limit.
std::optional<Json> parseJsonWithLimits(std::string_view text, const JsonLimits& limits = {}, QString* error = nullptr);

}  // namespace base
