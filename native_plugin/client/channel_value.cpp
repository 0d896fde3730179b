#include "native_plugin/client/channel_value.h"

#include <charconv>
#include <utility>

namespace native_plugin {

ChannelValue::ChannelValue() = default;
ChannelValue::ChannelValue(std::nullptr_t) {}
ChannelValue::ChannelValue(bool value) : value_(value) {}
ChannelValue::ChannelValue(std::int32_t value) : value_(value) {}
ChannelValue::ChannelValue(std::int64_t value) : value_(value) {}
ChannelValue::ChannelValue(double value) : value_(value) {}
ChannelValue::ChannelValue(std::string value) : value_(std::move(value)) {}
ChannelValue::ChannelValue(const char* value) : value_(std::string(value ? value : "")) {}
ChannelValue::ChannelValue(ChannelList value) : value_(std::move(value)) {}
ChannelValue::ChannelValue(ChannelMap value) : value_(std::move(value)) {}
ChannelValue::ChannelValue(const ChannelValue&) = default;
ChannelValue::ChannelValue(ChannelValue&&) noexcept = default;
ChannelValue& ChannelValue::operator=(const ChannelValue&) = default;
ChannelValue& ChannelValue::operator=(ChannelValue&&) noexcept = default;
ChannelValue::~ChannelValue() = default;

const ChannelValue* ChannelValue::find(std::string_view key) const {
  const auto* map = getIf<ChannelMap>();
  if (!map) return nullptr;
  for (const auto& entry : *map) {
    const auto* text = entry.key.getIf<std::string>();
    if (text && *text == key) return &entry.value;
  }
  return nullptr;
}

bool operator==(const ChannelValue& a, const ChannelValue& b) { return a.value_ == b.value_; }

bool operator==(const ChannelMapEntry& a, const ChannelMapEntry& b) { return a.key == b.key && a.value == b.value; }

namespace {
struct Describer {
  std::string operator()(std::monostate) const { return "null"; }
  std::string operator()(bool v) const { return v ? "true" : "false"; }
  std::string operator()(std::int32_t v) const { return std::to_string(v); }
  std::string operator()(std::int64_t v) const { return std::to_string(v) + "L"; }
  std::string operator()(double v) const {
    char buf[32];
    auto res = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, res.ptr);
  }
  std::string operator()(const std::string& v) const { return "\"" + v + "\""; }
  std::string operator()(const ChannelList& v) const {
    std::string out = "[";
    for (std::size_t i = 0; i < v.size(); ++i) out += (i ? ", " : "") + describe(v[i]);
    return out + "]";
  }
  std::string operator()(const ChannelMap& v) const {
    std::string out = "{";
    for (std::size_t i = 0; i < v.size(); ++i)
      out += (i ? ", " : "") + describe(v[i].key) + ": " + describe(v[i].value);
    return out + "}";
  }
};
}  // namespace

std::string describe(const ChannelValue& value) { return std::visit(Describer{}, value.storage()); }

}  // namespace native_plugin
