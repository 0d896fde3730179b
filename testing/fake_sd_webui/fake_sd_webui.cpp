#include "testing/fake_sd_webui/fake_sd_webui.h"

#include "testing/fake_sd_webui/fake_sd_webui_server.h"

namespace fake_sd_webui {

FakeSdWebUi::FakeSdWebUi() : server_(std::make_unique<FakeSdWebUiServer>()) {}

FakeSdWebUi::~FakeSdWebUi() = default;

bool FakeSdWebUi::start(quint16 port) { return server_->start(port); }

QString FakeSdWebUi::baseUrl() const { return server_->baseUrl(); }

void FakeSdWebUi::setControlNetInstalled(bool on) { server_->setControlNetInstalled(on); }

void FakeSdWebUi::setModels(QStringList titles) { server_->setModels(titles); }

void FakeSdWebUi::setControlNetModels(QStringList names) { server_->setControlNetModels(names); }

void FakeSdWebUi::setFault(const QString& path, Fault fault, int delayMs, int times) {
  server_->setFault(path, fault, delayMs, times);
}

std::vector<Recorded> FakeSdWebUi::requests() const { return server_->requests(); }

QString FakeSdWebUi::currentModel() const { return server_->currentModel(); }

}  // namespace fake_sd_webui
