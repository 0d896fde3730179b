#pragma once

// The set-up and the verdict shared by the second-window processes of the settings-file tests.
#include <cstdio>
#include <memory>

#include <QString>

#include "app/cloud/assets_manager.h"
#include "foundation/log_wrapper/console_storage.h"
#include "foundation/log_wrapper/log_x.h"
#include "foundation/services_wrapper/services_factory.h"

namespace writer_process {

// Points the process's stores at the shared user folder and keeps its log for the verdict.
inline void useFolder(const QString& usrFolder) {
  log_wrapper::ConsoleStorage::shared().enabled = true;
  auto assets = std::make_shared<cloud::AssetsManager>();
  assets->usrPath = usrFolder;
  services_factory::registerInstance<cloud::AssetsManager>(assets);
}

// 0 when the process logged no error (nor, with `warningsFail`, a warning); else 4 with the line printed.
inline int verdict(const char* program, bool warningsFail) {
  for (const auto& logged : log_wrapper::ConsoleStorage::shared().logs()) {
    if (logged.type == log_wrapper::LogItemType::error ||
        (warningsFail && logged.type == log_wrapper::LogItemType::warn)) {
      std::fprintf(stderr, "%s: %s\n", program, qPrintable(logged.message));
      return 4;
    }
  }
  return 0;
}

}  // namespace writer_process
