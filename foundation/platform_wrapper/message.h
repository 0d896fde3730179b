#pragma once

#include <QString>
#include <QStringList>

#include "foundation/base/json.h"

namespace platform_wrapper {

// One outgoing call to the native side.
struct Message {
  QString callNativeMethod;
  QStringList nativeCallbackMethod;  // one callback id per call
  QString callParams;                // normally a JSON text

  // Keys in wire order: "callNativeMethod", "callParams", "nativeCallbackMethod", "urlEncoder" (false).
  Json toJson() const;
};

}  // namespace platform_wrapper
