#pragma once

#include <QCoroTask>
#include <QString>

#include "app/plateform_adapter/os_kind.h"

namespace platform {

// Platform queries of a window: drag-resizing, the system word, and the environment check.
class PlatformManager {
 public:
  static constexpr std::string_view kTypeName = "PlatformManager";

  explicit PlatformManager(OsKind os = currentOs(), NativeShell* shell = &nativeShell()) : os_(os), shell_(shell) {}

  QCoro::Task<bool> isDragResizeEnabled() const;
  QString os() const;
  // Clears the key-value store once when the stored environment marker differs from the build's.
  QCoro::Task<void> checkEnv();
  static QString envMarker();

 private:
  OsKind os_;
  NativeShell* shell_;
};

}  // namespace platform
