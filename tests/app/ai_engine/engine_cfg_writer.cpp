// A second window process for the engine-settings tests: it loads the settings of one engine entry,
// waits until the other process has loaded them too, then saves changes to the sampling steps of
// its own operation one by one, never loading again in between.
//
//   engine_cfg_writer <usrFolder> <engine> <id> <operation> <count>
//
// Exits 0 when every change was written.
#include <cstdio>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QThread>

#include "app/ai_engine/ai_factory.h"
#include "app/ai_engine/sd/stable_diffusion_global_cfg.h"
#include "foundation/base/async.h"
#include "foundation/base/window_scope.h"
#include "tests/app/ai_engine/writer_process.h"

namespace {

// Both writers hold the file's content from before the other's first save.
bool waitForEachOther(const QDir& folder, const QString& operation) {
  QFile mine(folder.filePath(operation + QStringLiteral(".loaded")));
  if (!mine.open(QIODevice::WriteOnly)) return false;
  mine.close();
  for (int i = 0; i < 3000; ++i) {
    if (folder.entryList({QStringLiteral("*.loaded")}, QDir::Files).size() >= 2) return true;
    QThread::msleep(10);
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = QCoreApplication::arguments();
  if (args.size() != 6) {
    std::fprintf(stderr, "usage: engine_cfg_writer usrFolder engine id operation count\n");
    return 2;
  }
  base::WindowScope scope;
  writer_process::useFolder(args[1]);

  const auto item = std::make_shared<ai_engine::AIEngineItemEntity>(
      ai_engine::AIEngineItemEntity::newDefEntity(false, args[2], args[3]));
  const std::unique_ptr<ai_engine::AbsAIEngine> engine = ai_engine::AIFactory::obtainEngine(item);
  const ai_engine::AbsAIEngine::Config cfg = base::runToCompletion(engine->loadConfig());
  ai_engine::StableDiffusionAdvanceCfg* advance = cfg->advance(args[4]);
  if (!advance) {
    std::fprintf(stderr, "engine_cfg_writer: no settings for %s\n", qPrintable(args[4]));
    return 3;
  }
  if (!waitForEachOther(QDir(args[1]), args[4])) {
    std::fprintf(stderr, "engine_cfg_writer: the other writer never loaded\n");
    return 5;
  }
  for (int i = 0; i < args[5].toInt(); ++i) {
    // Looked up again each time: a save puts what the file now holds into the held settings.
    cfg->advance(args[4])->sampling_step = 100 + i;
    base::runToCompletion(engine->flushConfig());
  }
  return writer_process::verdict("engine_cfg_writer", true);
}
