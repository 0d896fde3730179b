/*
 * Builds and reads the JSON frames exchanged between the hub and the tool windows. Each builder
 * starts from typed(), an object holding only "type", and adds its fields. Each reader pulls its
 * fields through field(), readId() and readText(), which throw ProtocolError naming the key when
 * it is missing or of the wrong kind. Window operations go through their own toJson and fromJson,
 * and fromJson's errors are rethrown as ProtocolError, so callers catch one exception type for
 * every bad frame.
 */
#include "app/multi_window/hub_protocol.h"

#include <limits>
#include <string>

namespace multi_window::protocol {
namespace {

// Looks the key up without inserting it; an absent key throws rather than reading as null.
const Json& field(const Json& message, const char* key) {
  auto it = message.find(key);
  if (it == message.end()) throw ProtocolError(std::string("message lacks \"") + key + "\"");
  return *it;
}

// Accepts only JSON integers that fit in int: 2147483648 passes the integer check but exceeds the
// int maximum and throws "out of range", while 3.0 or "3" throws "not an integer".
int readId(const Json& message, const char* key) {
  const Json& v = field(message, key);
  if (!v.is_number_integer()) throw ProtocolError(std::string("\"") + key + "\" is not an integer");
  const auto n = v.get<std::int64_t>();
  if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max()) {
    throw ProtocolError(std::string("\"") + key + "\" is out of range");
  }
  return static_cast<int>(n);
}

// Only JSON strings are accepted; a number or null under the key throws.
QString readText(const Json& message, const char* key) {
  const Json& v = field(message, key);
  if (!v.is_string()) throw ProtocolError(std::string("\"") + key + "\" is not a text");
  return QString::fromStdString(v.get<std::string>());
}

// The one lenient field: absent arguments read as null, and any value that is present passes
// through unchecked.
Json readArguments(const Json& message) {
  auto it = message.find("arguments");
  return it == message.end() ? Json(nullptr) : *it;
}

// Rewraps the operation's own error so that one malformed operation is handled like any other
// protocol fault.
WindowOperation readOperation(const Json& json) {
  try {
    return WindowOperation::fromJson(json);
  } catch (const WindowOperationError& e) {
    throw ProtocolError(e.what());
  }
}

Json typed(const char* type) {
  Json message = Json::object();
  message["type"] = type;
  return message;
}

}  // namespace

QString typeOf(const Json& message) { return readText(message, "type"); }

Json registerMessage(int windowId, const QString& token) {
  Json m = typed(kRegister);
  m["windowId"] = windowId;
  m["token"] = token.toStdString();
  return m;
}

Registration readRegister(const Json& message) {
  Registration registration;
  registration.windowId = readId(message, "windowId");
  // A missing token is no protocol fault; the hub refuses the registration like any unknown token.
  if (message.contains("token")) registration.token = readText(message, "token");
  return registration;
}

Json registeredMessage(int windowId) {
  Json m = typed(kRegistered);
  m["windowId"] = windowId;
  return m;
}

Json refusedMessage(const QString& reason) {
  Json m = typed(kRefused);
  m["reason"] = reason.toStdString();
  return m;
}

QString readRefused(const Json& message) { return readText(message, "reason"); }

namespace {
// A call frame names its window under "to" on the way into the hub and "from" on the way out.
Json callFrame(const char* windowKey, int windowId, const MethodCall& call) {
  Json m = typed(kCall);
  m[windowKey] = windowId;
  m["method"] = call.method.toStdString();
  m["arguments"] = call.arguments;
  return m;
}
}  // namespace

Json callMessage(int toWindowId, const MethodCall& call) { return callFrame("to", toWindowId, call); }

OutgoingCall readCall(const Json& message) {
  // Whatever sender the message names is ignored on purpose: only the hub says who sent a call.
  return {readId(message, "to"), {readText(message, "method"), readArguments(message)}};
}

// Same frame shape as callMessage, with the window keyed as "from"; readDeliveredCall takes that
// sender as given.
Json deliveredCallMessage(int fromWindowId, const MethodCall& call) { return callFrame("from", fromWindowId, call); }

DeliveredCall readDeliveredCall(const Json& message) {
  return {readId(message, "from"), {readText(message, "method"), readArguments(message)}};
}

// The operation nests under "op" as its own JSON; the hub passes it on through
// deliveredControlMessage, which leaves out "to".
Json controlMessage(int toWindowId, const WindowOperation& op) {
  Json m = typed(kControl);
  m["to"] = toWindowId;
  m["op"] = op.toJson();
  return m;
}

OutgoingControl readControl(const Json& message) {
  return {readId(message, "to"), readOperation(field(message, "op"))};
}

// Carries no window id, only the operation.
Json deliveredControlMessage(const WindowOperation& op) {
  Json m = typed(kControl);
  m["op"] = op.toJson();
  return m;
}

WindowOperation readDeliveredControl(const Json& message) { return readOperation(field(message, "op")); }

Json openMessage(int windowId, const QString& argumentText, const std::vector<WindowOperation>& setup) {
  Json m = typed(kOpen);
  m["windowId"] = windowId;
  m["argumentText"] = argumentText.toStdString();
  Json ops = Json::array();
  // Setup operations keep their order in the array.
  for (const WindowOperation& op : setup) ops.push_back(op.toJson());
  m["setup"] = std::move(ops);
  return m;
}

OpenRequest readOpen(const Json& message) {
  OpenRequest request;
  request.windowId = readId(message, "windowId");
  request.argumentText = readText(message, "argumentText");
  const Json& setup = field(message, "setup");
  // A missing setup throws in field(), a non-array throws here, and an empty array gives no setup;
  // any one operation that fails to read throws for the whole request.
  if (!setup.is_array()) throw ProtocolError("\"setup\" is not a list");
  for (const Json& op : setup) request.setup.push_back(readOperation(op));
  return request;
}

Json windowsMessage(const QList<int>& ids) {
  Json m = typed(kWindows);
  Json list = Json::array();
  for (int id : ids) list.push_back(id);
  m["ids"] = std::move(list);
  return m;
}

QList<int> readWindows(const Json& message) {
  const Json& list = field(message, "ids");
  if (!list.is_array()) throw ProtocolError("\"ids\" is not a list");
  QList<int> ids;
  for (const Json& v : list) {
    // Each element gets the same checks as readId: [3, "4"] throws at the second element, and an
    // empty list reads as no ids.
    if (!v.is_number_integer()) throw ProtocolError("\"ids\" holds something other than an integer");
    const auto n = v.get<std::int64_t>();
    if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max()) {
      throw ProtocolError("\"ids\" holds an id out of range");
    }
    ids.push_back(static_cast<int>(n));
  }
  return ids;
}

}  // namespace multi_window::protocol
