#pragma once

#include <optional>

#include <QCoroTask>
#include <QString>

namespace marlinx {

// The program's way to the native "marlinx" plug-in.
class MarlinX {
 public:
  static QCoro::Task<std::optional<QString>> launchApplication(QString path);
};

}  // namespace marlinx
