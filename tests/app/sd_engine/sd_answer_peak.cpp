// A window process of its own for the memory test of large WebUI answers: it runs two text-to-picture
// generations against the WebUI its settings file names, a small one to warm the window up and then
// the large one, and prints how far its resident memory rose above where it stood before the second.
//
//   sd_answer_peak <usrFolder> <resultPath>
//
// Prints "peak_growth_bytes=<n>" and exits 0 when both generations stored their picture.
#include <cstdio>
#include <memory>

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>

#include "app/ai_engine/sd/stable_diffusion_engine.h"
#include "app/cloud/assets_manager.h"
#include "foundation/base/async.h"
#include "foundation/base/window_scope.h"
#include "foundation/services_wrapper/services_factory.h"

namespace {

qint64 statusKb(const char* field) {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return -1;
  const auto match = QRegularExpression(QString::fromLatin1(field) + QStringLiteral(":\\s+(\\d+) kB"))
                         .match(QString::fromUtf8(status.readAll()));
  return match.hasMatch() ? match.captured(1).toLongLong() : -1;
}

// Since Linux 4.0: the high-water mark starts again from the memory resident now.
bool resetPeak() {
  QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
  return clearRefs.open(QIODevice::WriteOnly) && clearRefs.write("5") == 1;
}

bool generate(ai_engine::StableDiffusionEngine& engine, const QString& resultPath) {
  const Json map{{"ai", resultPath.toStdString()}, {"w", 64}, {"h", 64}, {"prompt", "a house"}};
  const ai_engine::AIJsonResult result =
      base::runToCompletion(engine.aiFunc(AIOperateKey::text_to_pic, map, nullptr), 120000);
  if (result.code != ai_engine::AIResultCode::suc) std::fprintf(stderr, "sd_answer_peak: %s\n", qPrintable(result.msg));
  return result.code == ai_engine::AIResultCode::suc;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = QCoreApplication::arguments();
  if (args.size() != 3) {
    std::fprintf(stderr, "usage: sd_answer_peak usrFolder resultPath\n");
    return 2;
  }
  base::WindowScope scope;
  auto assets = std::make_shared<cloud::AssetsManager>();
  assets->usrPath = args[1];
  services_factory::registerInstance<cloud::AssetsManager>(assets);
  auto entity = std::make_shared<ai_engine::AIEngineItemEntity>();
  entity->id = QStringLiteral("7");
  entity->engine = QStringLiteral("stable_diffusion");
  ai_engine::StableDiffusionEngine engine(entity);

  if (!generate(engine, args[2])) return 3;
  if (!resetPeak()) {
    std::fprintf(stderr, "sd_answer_peak: cannot reset the peak\n");
    return 4;
  }
  const qint64 beforeKb = statusKb("VmRSS");
  if (!generate(engine, args[2])) return 3;
  const qint64 peakKb = statusKb("VmHWM");
  std::printf("peak_growth_bytes=%lld\n", static_cast<long long>((peakKb - beforeKb) * 1024));
  return 0;
}
