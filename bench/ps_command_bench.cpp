// One Photoshop command's round trip: fill the script, send it over gRPC, read the callback.
// The fake plug-in answers at once, so this measures the runner's own latency; the goal is a
// median under 20 ms.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "app/grpc/grpc_channel.h"
#include "app/grpc/jsx_client.h"
#include "app/ps/ps_client.h"
#include "app/ps/ps_code.h"
#include "foundation/base/async.h"
#include "foundation/base/window_scope.h"
#include "foundation/services_wrapper/services_factory.h"
#include "testing/fake_ps_plugin/fake_jsx_plugin.h"

namespace {
PSClient* gClient = nullptr;
Params gParams;

void BM_DoCommandRoundTrip(benchmark::State& state) {
  for (auto _ : state) {
    PSCmdEntity entity(EnumPSCmd::getConfig, gParams);
    const std::optional<PSCmdResponseEntity> answer = base::runToCompletion(gClient->doCommand(entity), 20000);
    if (!answer || answer->code != PSCode::kSuccess) {
      state.SkipWithError("the command did not succeed");
      break;
    }
  }
}
BENCHMARK(BM_DoCommandRoundTrip)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The gRPC call alone (a script without parameters only completes the call): the floor under the
// round trip above.
void BM_JsxCallOnly(benchmark::State& state) {
  auto jsx = services_factory::ofShared<ps_link::JsxClient>();
  for (auto _ : state) {
    if (!base::runToCompletion(jsx->docommand(QStringLiteral("jsCode")), 20000)) {
      state.SkipWithError("the call failed");
      break;
    }
  }
}
BENCHMARK(BM_JsxCallOnly)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
}  // namespace

int main(int argc, char** argv) {
  // The fake plug-in writes its files durably (QSaveFile syncs), so on a busy disk the sync would
  // swamp the runner's own latency; a memory-backed folder keeps the measure on the runner.
  const bool hasShm = QFileInfo(QStringLiteral("/dev/shm")).isWritable();
  QTemporaryDir home(hasShm ? QStringLiteral("/dev/shm/lumetra-bench-XXXXXX")
                            : QDir::tempPath() + "/lumetra-bench-XXXXXX");
  qputenv("HOME", home.path().toUtf8());
  QStandardPaths::setTestModeEnabled(true);
  QCoreApplication app(argc, argv);
  QCoreApplication::setOrganizationName(QStringLiteral("Lumetra"));
  QCoreApplication::setApplicationName(QStringLiteral("lumetra"));
  base::WindowScope window(0);

  fake_ps_plugin::FakeJsxPlugin plugin;
  if (!plugin.start()) return 1;
  ps_link::RegisterJsxClient(ps_link::NewGrpcChannel(QStringLiteral("127.0.0.1"), plugin.port()));
  PSClient client(PsLoginSource{[] {
                                  BaseInfo info;
                                  info.version_jsx = 20;
                                  return info;
                                },
                                [] { return QString(); }});
  gClient = &client;
  gParams.pid = QStringLiteral("bench");
  gParams.padding = 20;
  gParams.input_size = Json::array({512.0, 512.0});
  gParams.config_file_name = QStringLiteral("config.json");
  gParams.output_folder = base::runToCompletion(client.getOutputFolder(gParams.pid));
  // Provisioning is a once-per-window cost, kept out of the measured loop.
  if (!base::runToCompletion(client.checkEnvAndDownload())) return 1;

  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  gClient = nullptr;
  return 0;
}
