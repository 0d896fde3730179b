#include "foundation/platform_wrapper/platform_messenger.h"

#include <stdexcept>
#include <utility>

#include <QDateTime>

#include "foundation/platform_wrapper/message.h"

namespace platform_wrapper {
namespace {
int hexValue(QChar c) {
  const char16_t u = c.unicode();
  if (u >= '0' && u <= '9') return u - '0';
  if (u >= 'a' && u <= 'f') return u - 'a' + 10;
  if (u >= 'A' && u <= 'F') return u - 'A' + 10;
  return -1;
}

class BridgeCallError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
}  // namespace

PlatformMessenger::PlatformMessenger(std::shared_ptr<AbsBridgeCaller> caller, native_plugin::BinaryMessenger& transport)
    : messageChannel_(transport, kMessageChannelName),
      methodChannel_(transport, kMethodChannelName),
      caller_(std::move(caller)) {
  methodChannel_.setMethodCallHandler(
      [this](const native_plugin::MethodCall& call, std::unique_ptr<native_plugin::MethodResult> result) {
        try {
          if (!caller_) throw BridgeCallError("no bridge caller");
          handleResp(*caller_, call);
          result->success();
        } catch (const std::exception& e) {
          result->error("error", e.what());
        }
      });
}

PlatformMessenger::~PlatformMessenger() { methodChannel_.setMethodCallHandler(nullptr); }

QString PlatformMessenger::send(const QString& method, const QString& params,
                                std::function<void(const QString&)> callback) {
  ++callCount_;
  const QString id = QStringLiteral("%1_%2_%3").arg(method).arg(QDateTime::currentMSecsSinceEpoch()).arg(callCount_);
  pendingCallbacks_[id] = BridgeCallback{std::move(callback)};
  const Message message{method, {id}, params};
  messageChannel_.send(native_plugin::ChannelValue(message.toJson().dump()));
  return id;
}

void PlatformMessenger::handleResp(AbsBridgeCaller& caller, const native_plugin::MethodCall& call) {
  QString argument;
  if (const auto* text = call.arguments.getIf<std::string>()) {
    argument = QString::fromStdString(*text);
  } else if (!call.arguments.isNull()) {
    throw BridgeCallError("bridge call " + call.method + " carries no text argument");
  }
  const QString method = QString::fromStdString(call.method);
  const QString unescaped = argument.isEmpty() ? argument : unescape(argument);
  if (caller.hasCaller(method, unescaped)) return;
  if (argument.isEmpty()) return;

  const qsizetype hash = argument.indexOf(QLatin1Char('#'));
  if (hash < 0) throw BridgeCallError("bridge answer without a call id");
  const QString id = argument.left(hash);
  const QString payload = argument.mid(hash + 1);
  auto it = pendingCallbacks_.find(id);
  if (it == pendingCallbacks_.end()) return;
  // Removed before the callback runs, which may send again and so change the map.
  BridgeCallback pending = std::move(it->second);
  pendingCallbacks_.erase(it);
  if (pending.callback) pending.callback(payload == QLatin1String("null") ? QString() : unescape(payload));
}

QString PlatformMessenger::unescape(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text.at(i);
    if (c != QLatin1Char('\\') || i + 1 >= text.size()) {
      out += c;
      continue;
    }
    const QChar next = text.at(i + 1);
    switch (next.unicode()) {
      case '"':
      case '\\':
      case '/':
        out += next;
        ++i;
        continue;
      case 'n':
        out += QLatin1Char('\n');
        ++i;
        continue;
      case 'r':
        out += QLatin1Char('\r');
        ++i;
        continue;
      case 't':
        out += QLatin1Char('\t');
        ++i;
        continue;
      case 'u': {
        // Exactly four hexadecimal digits make one UTF-16 code unit; anything shorter stays as text.
        bool isHex = i + 6 <= text.size();
        int code = 0;
        for (int k = 0; isHex && k < 4; ++k) {
          const int digit = hexValue(text.at(i + 2 + k));
          isHex = digit >= 0;
          code = code * 16 + digit;
        }
        if (isHex) {
          out += QChar(static_cast<char16_t>(code));
          i += 5;
          continue;
        }
        break;
      }
      default:
        break;
    }
    out += c;  // a backslash that starts none of the known sequences stays as it is
  }
  return out;
}

}  // namespace platform_wrapper
