#include "tests/app/tool_windows/crop_image/crop_image_fixture.h"

#include <QFile>
#include <QPainter>
#include <QTest>

#include "app/entity/ps/params.h"
#include "app/grpc/grpc_channel.h"
#include "app/grpc/ps_event_client.h"
#include "app/grpc/window_secret.h"
#include "app/ps/ps_client.h"
#include "app/tool_windows/crop_image/edit_data_access.h"
#include "foundation/base/async.h"
#include "foundation/services_wrapper/services_factory.h"
#include "tests/support/stand_ins.h"

namespace crop_image_test {

void CropImageFixture::SetUp() {
  IndexFixture::SetUp();
  // A fatal failure in the base setup stops here, before any provider or server is installed.
  if (HasFatalFailure()) return;
  provider_ = std::make_shared<grpc_test::RecordingProvider>();
  ps_link::PsEventDataProvider::install(provider_);
  const int port = grpc_test::startEventServer();
  // A port of 0 means the server did not start; the assertion returns from SetUp before the client
  // is registered.
  ASSERT_NE(port, 0);
  ps_link::RegisterPsEventClient(ps_link::NewGrpcChannel(grpc_test::kLoopback, port));
  // As a tool window started by the hub: it knows the main window's secret from its environment.
  qputenv(ps_link::kWindowSecretEnvironmentVariable, ps_link::createWindowSecret().toUtf8());
  // Called after the variable is set, because the secret is read from the environment.
  ps_link::adoptToolWindowSecret();
  useWebUiEngine();
}

void CropImageFixture::TearDown() {
  // The bloc is closed before the base fixture tears down the peers it talks to.
  if (cropBloc_) cropBloc_->close();
  cropBloc_.reset();
  qunsetenv(ps_link::kWindowSecretEnvironmentVariable);
  // Called again once the variable is removed, so the next test's setup does not find this test's
  // secret.
  ps_link::adoptToolWindowSecret();
  IndexFixture::TearDown();
}

QString CropImageFixture::makeSource(QSize size) {
  folder_ = base::runToCompletion(services_factory::of<PSClient>().getOutputFolder(QStringLiteral("1000")));
  QImage picture(size, QImage::Format_RGB32);
  picture.fill(Qt::blue);
  QPainter painter(&picture);
  // For 300 x 200 the red part is 0,0 150 x 200; with an odd width the blue half takes the extra
  // column.
  painter.fillRect(QRect(0, 0, size.width() / 2, size.height()), Qt::red);
  painter.end();
  EXPECT_TRUE(picture.save(folder_ + "ori.png", "PNG"));
  return folder_;
}

Json CropImageFixture::launchArgs(QSize size) const {
  Params params;
  params.pid = QStringLiteral("1000");
  params.type = AIOperateKey::expand_pic;
  params.output_folder = folder_;
  params.config_file_name = QStringLiteral("config.json");
  params.origin_file_name = QStringLiteral("ori.png");
  params.mask_file_name = QStringLiteral("mask.jpg");
  params.extend_file_name = QStringLiteral("extend.jpg");
  params.extend_ori_file_name = QStringLiteral("extend_ori.png");
  params.ai_file_name = QStringLiteral("ai.png");
  Json config = Json::object();
  config["type"] = "expand_pic";
  config["size"] = Json::array({size.width(), size.height()});
  config["size_ai"] = Json::array({size.width(), size.height()});
  // Where the selection sits in the document, as the selection script writes it.
  config["pos_lt_final"] = Json::array({10, 20});
  // The bottom-right corner is the top-left plus the size: for 300 x 200, that is 10,20 to
  // 310,220.
  config["pos_rb_final"] = Json::array({10 + size.width(), 20 + size.height()});
  config["extra_data"] = Json{{"kept", "by the script"}};
  return Json{{"img", (folder_ + "ori.png").toStdString()}, {"params", params.toJson()}, {"psConfig", config}};
}

crop_image::CropImageOptions CropImageFixture::fastOptions() {
  crop_image::CropImageOptions options;
  // Short timings keep each test's waits brief.
  options.timings = ai_base::BaseAITimings{50, 60, 10, 50};
  options.prepareWaitMs = 10;
  return options;
}

void CropImageFixture::startBloc(const Json& args, crop_image::CropImageOptions options, QSizeF area) {
  router_wrapper::RouteSettings settings{QStringLiteral("CROP_IMG"), args};
  cropBloc_ = std::make_unique<crop_image::CropImageBloc>(settings, std::move(options));
  cropBloc_->add(crop_image::CropImageInitEvent{});
  ASSERT_TRUE(waitUntil([&] { return cropBloc_->state()->viewStat == bramble::ViewStat::INITED; }));
  // Layout runs only with a usable config and a non-empty area; an empty QSizeF leaves the layout
  // to a shown view.
  if (state().hasUsableConfig && !area.isEmpty()) crop_image::layoutEditor(*state().editData, area);
}

bool CropImageFixture::generateAndWait(bool again) {
  clearLog();
  bloc().onDoTaskAgain(again);
  // Started (the panel went to Uploading) and over (idle again, with or without a result).
  return waitUntil([&] {
    const EnumAIState now = panel().genState;
    return statesSeen().contains(QStringLiteral("Uploading")) &&
           (now == EnumAIState::Normal || now == EnumAIState::PushImage);
  });
}

std::vector<fake_sd_webui::Recorded> CropImageFixture::generations() const {
  std::vector<fake_sd_webui::Recorded> found;
  for (const auto& r : webui_.requests()) {
    // Only txt2img requests count; every other WebUI request is left out.
    if (r.path == QLatin1String("/sdapi/v1/txt2img")) found.push_back(r);
  }
  return found;
}

QStringList CropImageFixture::mainWindowUsage() const { return window_test::usageAt(*provider_, QLatin1Char('|')); }

QImage CropImageFixture::readImage(const QString& path) {
  QFile file(path);
  // An unreadable file gives a null image, as does data that fails to decode.
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QImage::fromData(file.readAll());
}

}  // namespace crop_image_test
