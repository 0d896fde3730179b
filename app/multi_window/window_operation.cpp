/*
 * Converts WindowOperation records to and from JSON objects that name the operation in an "op"
 * field. Both directions share the kNames table, so each kind's wire name is defined in one place.
 * toJson writes only the fields its kind uses. fromJson reads strictly: it throws
 * WindowOperationError for a non-object, an unknown name, a missing or wrongly typed field, or a
 * coordinate out of range.
 */
#include "app/multi_window/window_operation.h"

#include <array>
#include <cmath>
#include <string_view>
#include <utility>

namespace multi_window {
namespace {

using Kind = WindowOperation::Kind;

// Each Kind needs an entry here: nameOf answers an empty name for a kind the table lacks.
constexpr std::array<std::pair<Kind, std::string_view>, 13> kNames{{
    {Kind::setFrame, "setFrame"},
    {Kind::setMinimumSize, "setMinimumSize"},
    {Kind::setMaximumSize, "setMaximumSize"},
    {Kind::center, "center"},
    {Kind::setTitle, "setTitle"},
    {Kind::setTitleBarHidden, "setTitleBarHidden"},
    {Kind::setFrameless, "setFrameless"},
    {Kind::setAlwaysOnTop, "setAlwaysOnTop"},
    {Kind::show, "show"},
    {Kind::focus, "focus"},
    {Kind::close, "close"},
    {Kind::minimize, "minimize"},
    {Kind::startDragging, "startDragging"},
}};

// Beyond any screen; also keeps the later rounding to int well defined.
constexpr double kLargestCoordinate = 1e6;

// Scans all thirteen entries in turn; a kind that is not listed yields an empty view.
std::string_view nameOf(Kind kind) {
  for (const auto& [k, name] : kNames) {
    if (k == kind) return name;
  }
  return {};
}

// Accepts integers and floats alike. It rejects NaN, infinities and magnitudes above 1e6, and also
// negatives when mustBeNonNegative is set, as for width and height. For example, x = -20 passes,
// but width = -20 throws.
double readCoordinate(const Json& json, const char* key, bool mustBeNonNegative) {
  auto it = json.find(key);
  if (it == json.end() || !it->is_number()) {
    throw WindowOperationError(std::string("window operation needs a number \"") + key + "\"");
  }
  const double v = it->get<double>();
  if (!std::isfinite(v) || std::fabs(v) > kLargestCoordinate || (mustBeNonNegative && v < 0)) {
    throw WindowOperationError(std::string("window operation has an unusable \"") + key + "\"");
  }
  return v;
}

// A flag lives under "value" and must be a JSON boolean, so 1 or "true" is refused.
bool readFlag(const Json& json) {
  auto it = json.find("value");
  if (it == json.end() || !it->is_boolean()) throw WindowOperationError("window operation needs a boolean \"value\"");
  return it->get<bool>();
}

}  // namespace

// For example, setMinimumSize 300×200 gives {"op":"setMinimumSize","width":300,"height":200}.
// Kinds without a payload carry only "op".
Json WindowOperation::toJson() const {
  Json json = Json::object();
  json["op"] = std::string(nameOf(kind));
  switch (kind) {
    case Kind::setFrame:
      json["x"] = frame.x();
      json["y"] = frame.y();
      json["width"] = frame.width();
      json["height"] = frame.height();
      break;
    case Kind::setMinimumSize:
    case Kind::setMaximumSize:
      json["width"] = frame.width();
      json["height"] = frame.height();
      break;
    case Kind::setTitle:
      // The title goes out as UTF-8, and fromJson reads it back as UTF-8.
      json["title"] = title.toStdString();
      break;
    case Kind::setTitleBarHidden:
    case Kind::setFrameless:
    case Kind::setAlwaysOnTop:
      json["value"] = value;
      break;
    default:
      break;
  }
  return json;
}

WindowOperation WindowOperation::fromJson(const Json& json) {
  if (!json.is_object()) throw WindowOperationError("window operation is not an object");
  auto opIt = json.find("op");
  if (opIt == json.end() || !opIt->is_string()) throw WindowOperationError("window operation has no \"op\"");
  const std::string& name = opIt->get_ref<const std::string&>();

  // Fields that a kind does not carry keep their defaults, and extra keys in the object are
  // ignored.
  WindowOperation op;
  bool known = false;
  // Names must match exactly, including case.
  for (const auto& [k, n] : kNames) {
    if (n == name) {
      op.kind = k;
      known = true;
      break;
    }
  }
  if (!known) throw WindowOperationError("unknown window operation \"" + name + "\"");

  switch (op.kind) {
    case Kind::setFrame:
      // The order in which function arguments are evaluated is unspecified. So when several
      // coordinates are bad, which one the error names is not fixed.
      op.frame = QRectF(readCoordinate(json, "x", false), readCoordinate(json, "y", false),
                        readCoordinate(json, "width", true), readCoordinate(json, "height", true));
      break;
    case Kind::setMinimumSize:
    case Kind::setMaximumSize:
      op.frame = QRectF(0, 0, readCoordinate(json, "width", true), readCoordinate(json, "height", true));
      break;
    case Kind::setTitle: {
      auto it = json.find("title");
      if (it == json.end() || !it->is_string()) throw WindowOperationError("window operation needs a text \"title\"");
      op.title = QString::fromStdString(it->get<std::string>());
      break;
    }
    case Kind::setTitleBarHidden:
    case Kind::setFrameless:
    case Kind::setAlwaysOnTop:
      op.value = readFlag(json);
      break;
    default:
      break;
  }
  return op;
}

}  // namespace multi_window
