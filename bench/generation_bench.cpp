// Lumetra's own time per generation on the index screen, with every peer answering at once: the
// fake plug-in over gRPC with real callback files, and a WebUI on loopback with a canned picture.
// Two spans are measured, for a 512 x 512 and a 2048 x 2048 selection:
//   request: from the generate event to the WebUI receiving the request;
//   place:   from the WebUI's answer to the plug-in receiving "pushImage".
// The plug-in's own work inside a span (writing the configuration and the cut pictures) is
// subtracted, so each span is what Lumetra adds. Goal: medians of at most 50 ms at 512 and
// 150 ms at 2048 in a release build.
#include <benchmark/benchmark.h>

#include <chrono>
#include <mutex>

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "app/ai_engine/ai_engine_item_entity.h"
#include "app/ai_engine/ai_engine_manager.h"
#include "app/ai_engine/ai_operate_key_label.h"
#include "app/ai_engine/panel/ai_panel_manager.h"
#include "app/ai_engine/sd/stable_diffusion_global_cfg.h"
#include "app/cloud/assets_manager.h"
#include "app/global/build_config.h"
#include "app/grpc/grpc_channel.h"
#include "app/grpc/jsx_client.h"
#include "app/l10n/i18n.h"
#include "app/manager/account_manager.h"
#include "app/photoshop/photoshop_setting_manager.h"
#include "app/platform/platform_manager.h"
#include "app/ps/ps_client.h"
#include "app/ui/index/index_bloc.h"
#include "app/widgets/ui_services/uix.h"
#include "foundation/base/async.h"
#include "foundation/base/window_scope.h"
#include "foundation/log_wrapper/log_x.h"
#include "foundation/services_wrapper/services_factory.h"
#include "foundation/storage_wrapper/sp.h"
#include "testing/fake_http/fake_http_server.h"
#include "testing/fake_ps_plugin/fake_jsx_plugin.h"

namespace {
using Clock = std::chrono::steady_clock;

constexpr int kWaitMs = 60000;

// The WebUI's side of one generation: when the request arrived and when its answer went out.
struct WebUiMarks {
  std::mutex mutex;
  std::optional<Clock::time_point> received;
  std::optional<Clock::time_point> answered;
};

QString base64Png(int side) {
  QImage image(side, side, QImage::Format_RGB32);
  image.fill(Qt::darkCyan);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return QString::fromLatin1(bytes.toBase64());
}

class GenerationRig {
 public:
  bool start();
  // Runs one repaint of a `side` x `side` selection; answers the two spans, or none on a failure.
  std::optional<std::pair<double, double>> runOnce(int side);

 private:
  static double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }
  // The time the plug-in spent on calls that ran between `from` and `to`.
  Clock::duration pluginWork(Clock::time_point from, Clock::time_point to) const;

  fake_ps_plugin::FakeJsxPlugin plugin_;
  fake_http::FakeHttpServer webui_;
  std::shared_ptr<WebUiMarks> marks_ = std::make_shared<WebUiMarks>();
  std::map<int, QString> pictures_;
  std::unique_ptr<IndexBloc> bloc_;
};

bool GenerationRig::start() {
  // The account service is not part of the measure: its calls (the sensitive-word list) go nowhere.
  BuildConfig::mutableForTests().applyOverrides(
      Json{{"domainRelease", "127.0.0.1:9"}, {"domainDebug", "127.0.0.1:9"}, {"accountServiceScheme", "http"}});
  base::runToCompletion(storage_wrapper::SP::init(QStringLiteral("bench")));
  services_factory::register_<storage_wrapper::SP>([] { return std::make_shared<storage_wrapper::SP>(); });
  base::runToCompletion(I18N::initCurrentLang());
  base::runToCompletion(I18N::LoadLangCfg());
  services_factory::registerInstance<platform::PlatformManager>(std::make_shared<platform::PlatformManager>());
  auto assets = std::make_shared<cloud::AssetsManager>();
  services_factory::registerInstance<cloud::AssetsManager>(assets);
  base::runToCompletion(assets->init());
  services_factory::registerInstance<AccountManager>(std::make_shared<AccountManager>(assets->usrPath));
  registerUIX();

  if (!plugin_.start()) return false;
  ps_link::RegisterJsxClient(ps_link::NewGrpcChannel(QStringLiteral("127.0.0.1"), plugin_.port()));
  // A release build runs the packed scripts the login names, as the product does.
  RegisterPSClient(PsLoginSource{[] {
                                   BaseInfo info;
                                   info.version_jsx = 20;
                                   info.jsx_list = {"json2.js", "ps.jsx", "lumetra.jsx", "utils.js", "run.jsx"};
                                   return info;
                                 },
                                 [] { return QString(); }});

  for (int side : {512, 2048}) pictures_[side] = base64Png(side);
  webui_.start();
  webui_.route("GET", QStringLiteral("/sdapi/v1/sd-models"), fake_http::FakeReply::json(Json::array()));
  webui_.route("POST", QStringLiteral("/sdapi/v1/img2img"), [this](const fake_http::RecordedRequest& request) {
    const auto arrived = Clock::now();
    const Json body = Json::parse(request.body.toStdString(), nullptr, false);
    const int side = body.is_object() ? body.value("width", 512) : 512;
    const auto picture = pictures_.count(side) ? pictures_.at(side) : pictures_.at(512);
    auto reply = fake_http::FakeReply::json(Json{{"images", Json::array({picture.toStdString()})}});
    std::lock_guard lock(marks_->mutex);
    marks_->received = arrived;
    marks_->answered = Clock::now();
    return reply;
  });

  ai_engine::AIEngineItemEntity entry =
      ai_engine::AIEngineItemEntity::newDefEntity(true, QStringLiteral("stable_diffusion"), QStringLiteral("1"));
  entry.stableDiffusionCfg = ai_engine::StableDiffusionConnCfg::defCfg(webui_.url());
  ai_engine::StableDiffusionGlobalCfg settings = ai_engine::StableDiffusionGlobalCfg::defCfg();
  settings.stable_diffusion.host = webui_.url();
  QFile file(assets->usrPath + QStringLiteral("/stable_diffusion_1.json"));
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  file.write(QByteArray::fromStdString(settings.toJson().dump()));
  file.close();
  base::runToCompletion(ai_engine::AIEngineManager::instance().add(entry));

  auto& installations = photoshop::PhotoshopSettingManager::instance();
  photoshop::PhotoshopSettingConfig list;
  list.photoshops = QList<photoshop::PhotoshopItem>{{"/opt/ps/Photoshop.exe", "Photoshop", "/opt/ps", "Photoshop.exe"}};
  list.current_name = QStringLiteral("Photoshop");
  installations.config = list;

  bloc_ = std::make_unique<IndexBloc>(router_wrapper::RouteSettings{QStringLiteral("index"), Json()});
  bloc_->add(IndexInitEvent{});
  if (!base::processEventsUntil([this] { return bloc_->state()->connState == AIConnState::connected; }, kWaitMs))
    return false;
  bloc_->add(ChangeAIOperationEvent(ai_engine::aiOperateKeyValue(AIOperateKey::repaint)));
  if (!base::processEventsUntil([] { return AIPanelManager::instance().aiParams.operation == AIOperateKey::repaint; },
                                kWaitMs))
    return false;
  // Provisioning the scripts is a once-per-window cost, kept out of the measure.
  return base::runToCompletion(services_factory::of<PSClient>().checkEnvAndDownload(), kWaitMs);
}

Clock::duration GenerationRig::pluginWork(Clock::time_point from, Clock::time_point to) const {
  Clock::duration work{};
  for (const auto& call : plugin_.callTimings()) {
    if (!call.finished || call.received < from || *call.finished > to) continue;
    work += *call.finished - call.received;
  }
  return work;
}

std::optional<std::pair<double, double>> GenerationRig::runOnce(int side) {
  fake_ps_plugin::FakeDocument doc;
  doc.size = {side, side};
  doc.selection = QRect(0, 0, side, side);
  plugin_.setDocument(doc);
  {
    std::lock_guard lock(marks_->mutex);
    marks_->received.reset();
    marks_->answered.reset();
  }
  auto& panel = AIPanelManager::instance();
  panel.imgList.clear();
  const size_t callsBefore = plugin_.callTimings().size();
  const auto before = bloc_->lastGeneration();

  const auto start = Clock::now();
  bloc_->add(AICreateEvent{});
  const bool done = base::processEventsUntil(
      [&] {
        const auto gen = bloc_->lastGeneration();
        return gen != before && !gen->isActive() && panel.genState == EnumAIState::Normal;
      },
      kWaitMs);
  if (!done || panel.imgList.empty()) return std::nullopt;

  std::optional<Clock::time_point> pushReceived;
  const auto calls = plugin_.callTimings();
  for (size_t i = callsBefore; i < calls.size(); ++i) {
    if (calls[i].call == QLatin1String("RunPushImage")) pushReceived = calls[i].received;
  }
  std::lock_guard lock(marks_->mutex);
  if (!pushReceived || !marks_->received || !marks_->answered) return std::nullopt;
  const auto request = (*marks_->received - start) - pluginWork(start, *marks_->received);
  const auto place = *pushReceived - *marks_->answered;
  // Each generation leaves its export folder; the next run starts from the same disk state.
  QDir(QFileInfo(panel.imgList.front().aiImg()).path()).removeRecursively();
  return std::make_pair(seconds(request), seconds(place));
}

GenerationRig* gRig = nullptr;

void measure(benchmark::State& state, bool placeSpan) {
  const int side = static_cast<int>(state.range(0));
  for (auto _ : state) {
    const auto spans = gRig->runOnce(side);
    if (!spans) {
      state.SkipWithError("the generation did not complete");
      break;
    }
    state.SetIterationTime(placeSpan ? spans->second : spans->first);
  }
}

void BM_GenerateToWebUiRequest(benchmark::State& state) { measure(state, false); }
void BM_WebUiAnswerToPushImage(benchmark::State& state) { measure(state, true); }

BENCHMARK(BM_GenerateToWebUiRequest)
    ->Arg(512)
    ->Arg(2048)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_WebUiAnswerToPushImage)
    ->Arg(512)
    ->Arg(2048)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
}  // namespace

int main(int argc, char** argv) {
  // A memory-backed home keeps the disk's sync time out of the measure (the fake plug-in writes
  // its files durably).
  const bool hasShm = QFileInfo(QStringLiteral("/dev/shm")).isWritable();
  QTemporaryDir home(hasShm ? QStringLiteral("/dev/shm/lumetra-bench-XXXXXX")
                            : QDir::tempPath() + "/lumetra-bench-XXXXXX");
  qputenv("HOME", home.path().toUtf8());
  qputenv("XDG_DATA_HOME", (home.path() + "/.local/share").toUtf8());
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QStandardPaths::setTestModeEnabled(true);
  QApplication app(argc, argv);
  QCoreApplication::setOrganizationName(QStringLiteral("Lumetra"));
  QCoreApplication::setApplicationName(QStringLiteral("lumetra"));
  base::WindowScope window(0);
  LogX::setPlatformOutput(qEnvironmentVariableIsSet("LUMETRA_BENCH_LOG"));

  GenerationRig rig;
  if (!rig.start()) {
    std::fprintf(stderr, "the generation rig did not start\n");
    return 1;
  }
  gRig = &rig;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  gRig = nullptr;
  return 0;
}
