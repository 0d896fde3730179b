#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace native_plugin {

class ChannelValue;
struct ChannelMapEntry;
using ChannelList = std::vector<ChannelValue>;
// Maps keep the order in which their entries were written, so a decoded map re-encodes to the same bytes.
using ChannelMap = std::vector<ChannelMapEntry>;

// One value of the part of the standard codec our channels use: null, bool, 32- and 64-bit integers,
// double, UTF-8 text, list and map.
class ChannelValue {
 public:
  using Storage =
      std::variant<std::monostate, bool, std::int32_t, std::int64_t, double, std::string, ChannelList, ChannelMap>;

  ChannelValue();
  ChannelValue(std::nullptr_t);
  ChannelValue(bool value);
  ChannelValue(std::int32_t value);
  ChannelValue(std::int64_t value);
  ChannelValue(double value);
  ChannelValue(std::string value);
  ChannelValue(const char* value);
  ChannelValue(ChannelList value);
  ChannelValue(ChannelMap value);
  ChannelValue(const ChannelValue&);
  ChannelValue(ChannelValue&&) noexcept;
  ChannelValue& operator=(const ChannelValue&);
  ChannelValue& operator=(ChannelValue&&) noexcept;
  ~ChannelValue();

  const Storage& storage() const { return value_; }
  bool isNull() const { return std::holds_alternative<std::monostate>(value_); }
  template <class T>
  bool is() const {
    return std::holds_alternative<T>(value_);
  }
  template <class T>
  const T* getIf() const {
    return std::get_if<T>(&value_);
  }

  // The value under a text key when this is a map (the first such entry), else null.
  const ChannelValue* find(std::string_view key) const;

  friend bool operator==(const ChannelValue& a, const ChannelValue& b);

 private:
  Storage value_;
};

struct ChannelMapEntry {
  ChannelValue key;
  ChannelValue value;
  friend bool operator==(const ChannelMapEntry& a, const ChannelMapEntry& b);
};

// A short readable form for messages and test output: null, true, 12, 12L, 1.5, "text", [..], {k: v}.
std::string describe(const ChannelValue& value);

}  // namespace native_plugin
