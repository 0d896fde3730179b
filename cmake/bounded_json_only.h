// The last header of the product's precompiled header (every unit under app/ and foundation/ except the
// bounded parser's own, see cmake/Lumetra.cmake). It takes the JSON library's unbounded readers away
// from the product at compile time, whatever the spelling (an alias of the value type, a call over
// several lines, a stream): the library's DOM parser looks every key up among those before it, so one
// hostile message of many keys held the UI thread for seconds. Texts go through base::parseJsonWithLimits
// and its siblings (foundation/base/json_limits.h). Tests and stand-ins parse their own trusted texts
// and build with the plain precompiled header.
#pragma once

// No stream reader (`in >> value`), and with it no stream writer; the plain header keeps both for the
// test programs.
#define JSON_NO_IO
#include <nlohmann/json.hpp>

namespace lumetra_bounded_json {
template <class T>
inline constexpr bool kUnboundedParse = false;
}  // namespace lumetra_bounded_json

// Each reader of a value type becomes a template whose every use stops the compile with the reason.
// Specialising the member templates (rather than deleting them) is what the compiler accepts here.
#define LUMETRA_REFUSE_UNBOUNDED_PARSE(Value)                                                             \
  template <>                                                                                             \
  template <typename InputType>                                                                           \
  Value Value::parse(InputType&&, const parser_callback_t, const bool, const bool) {                      \
    static_assert(lumetra_bounded_json::kUnboundedParse<InputType>,                                       \
                  "unbounded JSON parse: use base::parseJsonWithLimits (foundation/base/json_limits.h)"); \
    return {};                                                                                            \
  }                                                                                                       \
  template <>                                                                                             \
  Value Value::parse(detail::span_input_adapter&&, const parser_callback_t, const bool, const bool) = delete;

#define LUMETRA_REFUSE_UNBOUNDED_RANGE_PARSE(Value, AllowedIterator)                                                 \
  template <>                                                                                                        \
  template <typename IteratorType>                                                                                   \
  Value Value::parse(IteratorType first, IteratorType last, const parser_callback_t cb, const bool allow_exceptions, \
                     const bool ignore_comments) {                                                                   \
    static_assert(                                                                                                   \
        std::is_same_v<IteratorType, AllowedIterator> || lumetra_bounded_json::kUnboundedParse<IteratorType>,        \
        "unbounded JSON parse: use base::parseJsonWithLimits (foundation/base/json_limits.h)");                      \
    Value result;                                                                                                    \
    parser(detail::input_adapter(std::move(first), std::move(last)), cb, allow_exceptions, ignore_comments)          \
        .parse(true, result);                                                                                        \
    return result;                                                                                                   \
  }

namespace nlohmann {
LUMETRA_REFUSE_UNBOUNDED_PARSE(ordered_json)
LUMETRA_REFUSE_UNBOUNDED_RANGE_PARSE(ordered_json, void)
LUMETRA_REFUSE_UNBOUNDED_PARSE(json)
// The library's own "..."_json literal reads a character range of the unordered flavour, and every unit
// instantiates it, so that one range stays; check_bounded_json.sh refuses the literal and the flavour's
// parse by name.
LUMETRA_REFUSE_UNBOUNDED_RANGE_PARSE(json, const char*)
}  // namespace nlohmann

#undef LUMETRA_REFUSE_UNBOUNDED_PARSE
#undef LUMETRA_REFUSE_UNBOUNDED_RANGE_PARSE

// The SAX entry point, the binary readers and the library's input adapters (through which its parser
// class can be driven directly) may not even be named.
#pragma GCC poison sax_parse from_cbor from_msgpack from_ubjson from_bjdata from_bson input_adapter
