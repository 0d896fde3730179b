#include "foundation/base/json_limits.h"

#include <cstddef>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace base {
namespace {

// The library's SAX interface, building the value itself: an object's members are appended
// directly, with a hash of its keys standing in for the library's linear lookup.
class LimitedJsonBuilder {
 public:
  using number_integer_t = Json::number_integer_t;
  using number_unsigned_t = Json::number_unsigned_t;
  using number_float_t = Json::number_float_t;
  using string_t = Json::string_t;
  using binary_t = Json::binary_t;

  explicit LimitedJsonBuilder(const JsonLimits& limits) : limits_(limits) {}

  bool null() { return place(Json(nullptr)) != nullptr; }
  bool boolean(bool value) { return place(Json(value)) != nullptr; }
  bool number_integer(number_integer_t value) { return place(Json(value)) != nullptr; }
  bool number_unsigned(number_unsigned_t value) { return place(Json(value)) != nullptr; }
  bool number_float(number_float_t value, const string_t&) { return place(Json(value)) != nullptr; }
  bool string(string_t& value) { return place(Json(std::move(value))) != nullptr; }
  bool binary(binary_t& value) { return place(Json::binary(std::move(value))) != nullptr; }

  bool start_object(std::size_t) { return open(Json::object(), true); }
  bool start_array(std::size_t) { return open(Json::array(), false); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }

  bool key(string_t& name) {
    Frame& frame = frames_.back();
    auto& members = frame.node->get_ref<Json::object_t&>();
    const auto [found, isNew] = frame.keys.try_emplace(name, members.size());
    if (isNew) {
      if (members.size() >= limits_.maxMembersPerObject) {
        frame.keys.erase(found);
        return refuse(QStringLiteral("a JSON object holds more than %1 members").arg(limits_.maxMembersPerObject));
      }
      members.emplace_back(std::move(name), nullptr);
    }
    // By position: the map's own operator[] would look the key up member by member again.
    slot_ = &(members.begin() + static_cast<std::ptrdiff_t>(found->second))->second;
    return true;
  }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) {
    if (error_.isEmpty()) error_ = QStringLiteral("the text is not JSON: ") + QString::fromUtf8(error.what());
    return false;
  }

  Json& root() { return root_; }
  const QString& error() const { return error_; }

 private:
  struct Frame {
    Json* node;
    bool isObject;
    std::unordered_map<std::string, std::size_t> keys;  // objects only: key -> member index
  };

  // Puts a value where the text has it: the root, the member whose key came last, or the end of
  // the open array. Containers already placed never move while their children are built.
  Json* place(Json&& value) {
    if (++values_ > limits_.maxValues) {
      refuse(QStringLiteral("a JSON text holds more than %1 values").arg(limits_.maxValues));
      return nullptr;
    }
    if (frames_.empty()) {
      root_ = std::move(value);
      return &root_;
    }
    Frame& frame = frames_.back();
    if (frame.isObject) {
      *slot_ = std::move(value);
      return slot_;
    }
    auto& elements = frame.node->get_ref<Json::array_t&>();
    if (elements.size() >= limits_.maxElementsPerArray) {
      refuse(QStringLiteral("a JSON array holds more than %1 elements").arg(limits_.maxElementsPerArray));
      return nullptr;
    }
    elements.push_back(std::move(value));
    return &elements.back();
  }

  bool open(Json&& container, bool isObject) {
    if (frames_.size() >= static_cast<std::size_t>(limits_.maxDepth))
      return refuse(QStringLiteral("JSON nests deeper than %1 levels").arg(limits_.maxDepth));
    Json* node = place(std::move(container));
    if (!node) return false;
    frames_.push_back(Frame{node, isObject, {}});
    return true;
  }

  bool close() {
    frames_.pop_back();
    return true;
  }

  bool refuse(const QString& why) {
    error_ = why;
    return false;
  }

  const JsonLimits& limits_;
  Json root_;
  std::vector<Frame> frames_;
  Json* slot_ = nullptr;
  std::size_t values_ = 0;
  QString error_;
};

}  // namespace

std::optional<Json> parseJsonWithLimits(std::string_view text, const JsonLimits& limits, QString* error) {
  if (text.size() > limits.maxBytes) {
    if (error)
      *error = QStringLiteral("a JSON text of %1 bytes is over the limit of %2").arg(text.size()).arg(limits.maxBytes);
    return std::nullopt;
  }
  LimitedJsonBuilder builder(limits);
  if (!Json::sax_parse(text.begin(), text.end(), &builder)) {
    if (error) *error = builder.error().isEmpty() ? QStringLiteral("the text is not JSON") : builder.error();
    return std::nullopt;
  }
  return std::move(builder.root());
}

std::optional<Json> parseJsonWithLimits(const QByteArray& text, const JsonLimits& limits, QString* error) {
  return parseJsonWithLimits(std::string_view(text.constData(), static_cast<std::size_t>(text.size())), limits, error);
}

std::optional<Json> parseJsonWithLimits(const QString& text, const JsonLimits& limits, QString* error) {
  return parseJsonWithLimits(text.toUtf8(), limits, error);
}

Json parseJsonOrDiscarded(std::string_view text, const JsonLimits& limits) {
  std::optional<Json> parsed = parseJsonWithLimits(text, limits);
  return parsed ? std::move(*parsed) : Json(Json::value_t::discarded);
}

Json parseJsonOrDiscarded(const QByteArray& text, const JsonLimits& limits) {
  return parseJsonOrDiscarded(std::string_view(text.constData(), static_cast<std::size_t>(text.size())), limits);
}

Json parseJsonOrDiscarded(const QString& text, const JsonLimits& limits) {
  return parseJsonOrDiscarded(text.toUtf8(), limits);
}

Json parseJsonOrThrow(std::string_view text, const JsonLimits& limits) {
  QString error;
  std::optional<Json> parsed = parseJsonWithLimits(text, limits, &error);
  if (!parsed) throw JsonTextError(error.toStdString());
  return std::move(*parsed);
}

Json parseJsonOrThrow(const QByteArray& text, const JsonLimits& limits) {
  return parseJsonOrThrow(std::string_view(text.constData(), static_cast<std::size_t>(text.size())), limits);
}

Json parseJsonOrThrow(const QString& text, const JsonLimits& limits) { return parseJsonOrThrow(text.toUtf8(), limits); }

}  // namespace base
