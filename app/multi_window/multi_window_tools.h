#pragma once

#include <QString>

#include "foundation/base/json.h"

namespace multi_window {

class MultiWindowTools {
 public:
  // A call on the main window; returns at once and reads no answer.
  static void sendEventToMain(const QString& method, const Json& args = nullptr);
};

}  // namespace multi_window
