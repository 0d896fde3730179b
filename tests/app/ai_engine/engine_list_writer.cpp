// A second window process for the engine-list tests: both start by creating the trial engine, then
// each adds its own entries one by one while the other does the same.
//
//   engine_list_writer <usrFolder> <prefix> <count>
//
// Exits 0 when every change was written.
#include <cstdio>

#include <QCoreApplication>
#include <QStringList>

#include "app/ai_engine/ai_engine_manager.h"
#include "foundation/base/async.h"
#include "foundation/base/window_scope.h"
#include "tests/app/ai_engine/writer_process.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = QCoreApplication::arguments();
  if (args.size() != 4) {
    std::fprintf(stderr, "usage: engine_list_writer usrFolder prefix count\n");
    return 2;
  }
  base::WindowScope scope;
  writer_process::useFolder(args[1]);

  ai_engine::AIEngineManager& manager = ai_engine::AIEngineManager::instance();
  base::runToCompletion(manager.createTrialEngine());
  for (int i = 0; i < args[3].toInt(); ++i) {
    ai_engine::AIEngineItemEntity item = ai_engine::AIEngineItemEntity::newDefEntity(
        false, "stable_diffusion", QStringLiteral("%1%2").arg(args[2]).arg(i));
    base::runToCompletion(manager.add(item));
  }
  return writer_process::verdict("engine_list_writer", false);
}
