#pragma once

#include <functional>

#include <QString>
#include <QStringList>

#include "app/plateform_adapter/os_kind.h"

namespace photoshop {

// Starting Photoshop. A program is always started directly with an argument list, never through a
// shell, so nothing in a stored path can become part of a command.
class CmdUtils {
 public:
  // Starts `program` with `arguments` without waiting; answers whether it started.
  using Starter = std::function<bool(const QString& program, const QStringList& arguments)>;

  static constexpr const char* kMacOpenProgram = "/usr/bin/open";

  // Starts the installation at `path` on the running system, without waiting. Failures are logged.
  static void startPS(const QString& path);
  static void startPS(const QString& path, OsKind os);

  // The current window's starter; an empty one restores the real start (the window's ProcessLauncher).
  static void setStarter(Starter starter);
};

}  // namespace photoshop
