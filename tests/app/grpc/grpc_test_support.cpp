#include "tests/app/grpc/grpc_test_support.h"

#include "app/grpc/grpc_server.h"
#include "app/grpc/ps_event_service.h"
#include "foundation/base/async.h"
#include "testing/free_port/free_port.h"

namespace grpc_test {

int freePort() { return testing_ports::freePort(); }

Json RecordingProvider::mixStyleList() const { return mixStyles_; }

Json RecordingProvider::promptTypeList() const {
  return Json::array({Json{{"id", 3}, {"name", "scene"}, {"sub", Json::array({Json{{"id", 31}, {"name", "sky"}}})}}});
}

void RecordingProvider::sendAliLog(const QString& event, const std::optional<QString>& value) {
  aliLogs.push_back({event, value});
}

int startEventServer() {
  const int port = freePort();
  if (port == 0) return 0;
  std::vector<std::shared_ptr<ps_link::PsEventServiceBase>> services;
  services.push_back(std::make_shared<ps_link::PsEventService>());
  base::runToCompletion(ps_link::RegisterGrpcServer(std::move(services), kLoopback, port), kWaitMs);
  return port;
}

void MainWindowFixture::SetUp() {
  mainScope_ = std::make_unique<base::WindowScope>(0);
  provider_ = std::make_shared<RecordingProvider>();
  ps_link::PsEventDataProvider::install(provider_);
  port_ = startEventServer();
  ASSERT_NE(port_, 0);
}

void MainWindowFixture::TearDown() {
  mainScope_->makeCurrent();
  mainScope_.reset();
}

}  // namespace grpc_test
