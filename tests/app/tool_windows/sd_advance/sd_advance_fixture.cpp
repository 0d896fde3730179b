#include "tests/app/tool_windows/sd_advance/sd_advance_fixture.h"

#include <QFile>

namespace sd_advance_test {

void SdAdvanceFixture::SetUp() {
  ToolWindowFixture::SetUp();
  // A failed base setup stops here, so no WebUI is started.
  if (HasFatalFailure()) return;
  ASSERT_TRUE(webui_.start());
  webui_.setModels({QStringLiteral("alpha.safetensors [aaaa1111]"), QStringLiteral("beta.safetensors [bbbb2222]")});
  // The "7" matches the stable_diffusion_7.json name that settingsPath builds.
  entry_ = window_test::addWebUiEngine(tempUsrPath(), QStringLiteral("7"), webui_.baseUrl());
}

std::unique_ptr<sd_advance::SdAdvanceBloc> SdAdvanceFixture::openWindow(const QString& operation) {
  router_wrapper::RouteSettings settings{QStringLiteral("AI_SD_ADVANCE"), nullptr};
  // An empty word leaves the arguments null, like a launch without arguments.
  if (!operation.isEmpty()) settings.arguments = Json{{"currentOperate", operation.toStdString()}};
  auto bloc = std::make_unique<sd_advance::SdAdvanceBloc>(settings);
  // What the view does at its first drawing.
  bloc->state()->windowController = client_->windowController(windowId_);
  bloc->add(sd_advance::SdAdvanceInitEvent{});
  // EXPECT rather than ASSERT, so a timeout is recorded and the bloc is still returned.
  EXPECT_TRUE(waitInited(*bloc));
  return bloc;
}

bool SdAdvanceFixture::waitInited(sd_advance::SdAdvanceBloc& bloc) {
  return waitUntil([&] { return bloc.state()->viewStat == bramble::ViewStat::INITED; });
}

QString SdAdvanceFixture::settingsPath() const { return tempUsrPath() + QStringLiteral("/stable_diffusion_7.json"); }

Json SdAdvanceFixture::settingsFile() const {
  QFile file(settingsPath());
  if (!file.open(QIODevice::ReadOnly)) return nullptr;
  // Parsed without exceptions, so malformed content gives a discarded value instead of throwing.
  return Json::parse(file.readAll().toStdString(), nullptr, false);
}

Json SdAdvanceFixture::advanceInFile(const QString& operation) const {
  const Json json = settingsFile();
  if (!json.is_object() || !json.contains("advanceds")) return nullptr;
  const Json& advanceds = json["advanceds"];
  // An operation missing from "advanceds" yields null.
  return advanceds.value(operation.toStdString(), Json());
}

}  // namespace sd_advance_test
