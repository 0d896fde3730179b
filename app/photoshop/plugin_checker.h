#pragma once

#include <QCoroTask>

namespace photoshop {

// Whether the current installation has the plug-in file, so that a screen whose Photoshop does not
// answer can tell "Photoshop is not open" from "the plug-in is not working". It never copies.
class PluginChecker {
 public:
  static QCoro::Task<bool> checkPlugFileExist();
};

}  // namespace photoshop
