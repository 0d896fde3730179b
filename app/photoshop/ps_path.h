#pragma once

#include <QString>

#include "app/plateform_adapter/os_kind.h"

namespace photoshop {

// Path texts of an installation in the form of the system it belongs to. Installation paths are
// stored and logged as that system writes them ("\" on Windows), whatever machine runs the code.
class PsPath {
 public:
  // A picked path in the system's own form: Qt's file pickers answer "/" on Windows too.
  static QString normalized(const QString& path, OsKind os);
  // The text after the last separator of the system ("\" on Windows, "/" elsewhere).
  static QString lastPart(const QString& path, OsKind os);
  // The text before the last separator, the whole text when there is none.
  static QString parent(const QString& path, OsKind os);
  // `folder` + separator + `name`.
  static QString join(const QString& folder, const QString& name, OsKind os);
  // The text up to its first "." (the whole text when it has none).
  static QString beforeFirstDot(const QString& text);
  // The form QFile and QDir take on this machine. Qt takes "/" on Windows as well, so turning a
  // Windows text's "\" into "/" lets the same code run against real folders anywhere.
  static QString onDisk(const QString& path, OsKind os);
};

}  // namespace photoshop
