#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include <QString>

#include "foundation/base/json.h"
#include "foundation/event_wrapper/event_wrapper.h"

namespace multi_window {

// A call another window made on this one, as posted on this window's bus.
struct OnMultiWindowEvent : event_wrapper::BusEvent {
  static constexpr std::string_view kTypeName = "OnMultiWindowEvent";

  OnMultiWindowEvent(int fromWindowId, QString method, Json arguments)
      : fromWindowId(fromWindowId), method(std::move(method)), arguments(std::move(arguments)) {}

  // The arguments as a JSON object: a map as sent, or a JSON text read through the bounded parser (the
  // sender is another process). None, with the reason in `why`, for anything else, and for a text
  // longer than kMaxArgumentsTextBytes, which is refused unread.
  std::optional<Json> argumentsObject(QString* why = nullptr) const;

  // The one text windows send is the prompt editor's "refresh_prompt": two lists of prompt words whose
  // keys together hold at most 700 characters, a few tens of KiB as JSON. A frame may be far larger.
  static constexpr std::size_t kMaxArgumentsTextBytes = 256 * 1024;

  // The prompt editor's "refresh_prompt" message read as an object; none (and a log line saying why)
  // when it came from any other window, whatever its payload claims, or cannot be read.
  std::optional<Json> promptRefreshFromEditor() const;

  int fromWindowId = 0;  // stamped by the hub; 0 = main window
  QString method;
  Json arguments;  // a map, a JSON text or null, as sent
};

}  // namespace multi_window
