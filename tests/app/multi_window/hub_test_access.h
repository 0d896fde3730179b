#pragma once

#include <QCoreApplication>
#include <QString>
#include <QStringList>

#include "app/multi_window/multi_window_hub.h"

namespace multi_window {

// What a test that plays a tool window itself needs of the hub, and the product never does.
struct MultiWindowHubTestAccess {
  // A registration token for that id, as if the hub had handed it to process `pid` (this one unless
  // said otherwise); the window then counts as starting. "" for an id no tool window has.
  static QString mintRegistrationToken(MultiWindowHub& hub, int windowId,
                                       qint64 pid = QCoreApplication::applicationPid()) {
    return hub.issueToken(windowId, pid);
  }

  // The tokens handed out for that id and not yet spent.
  static QStringList tokensOf(const MultiWindowHub& hub, int windowId) {
    QStringList tokens;
    const auto it = hub.windows_.find(windowId);
    if (it == hub.windows_.end()) return tokens;
    for (const auto& issued : it->second.tokens) tokens << issued.token;
    return tokens;
  }
};

}  // namespace multi_window
