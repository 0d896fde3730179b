#pragma once

#include <functional>

#include <QString>

// Where the stores report usage events (a deleted history picture) of this window. The window's
// start-up connects it to the main window's log; until then events are dropped.
class StoreUsageLog {
 public:
  using Sender = std::function<void(const QString& event, const QString& value)>;

  static void setSender(Sender sender);
  static void send(const QString& event, const QString& value);
};
