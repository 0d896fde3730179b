#pragma once

#include <map>
#include <vector>

#include <QString>
#include <QStringList>

#include "foundation/base/json.h"
#include "testing/fake_http/fake_http_server.h"
#include "testing/fake_sd_webui/checkpoint_list.h"
#include "testing/fake_sd_webui/fake_sd_webui.h"

namespace fake_sd_webui {

class BodyCheck;

// The WebUI's behaviour behind FakeSdWebUi: routing, request checks, answers and faults.
class FakeSdWebUiServer {
 public:
  FakeSdWebUiServer();

  bool start(quint16 port);
  QString baseUrl() const;
  void setControlNetInstalled(bool on) { controlNet_ = on; }
  void setModels(const QStringList& titles);
  void setControlNetModels(const QStringList& names) { controlNetModels_ = names; }
  void setFault(const QString& path, Fault fault, int delayMs, int times);
  std::vector<Recorded> requests() const { return recorded_; }
  QString currentModel() const { return current_; }

 private:
  struct FaultSetting {
    Fault fault = Fault::None;
    int delayMs = 0;
    // The requests still to answer this way; 0: every one.
    int times = 0;
  };
  struct UnitOutcome {
    int detectedMaps = 0;
  };

  fake_http::FakeReply answer(const fake_http::RecordedRequest& request);
  fake_http::FakeReply faultReply(Fault fault, const QString& path) const;
  // The body of a successful answer; throws WebUiError for every other outcome.
  Json dispatch(const QString& method, const QString& path, const fake_http::RecordedRequest& request);

  Json options() const;
  Json setOptions(const fake_http::RecordedRequest& request);
  Json generate(const fake_http::RecordedRequest& request, bool img2img);
  Json extraSingleImage(const fake_http::RecordedRequest& request);
  Json progress() const;

  void checkSampler(const Json& body) const;
  void checkScriptName(const Json& body, bool img2img) const;
  // Checks the always-on scripts and answers how many detected maps ControlNet adds.
  int runAlwaysOnScripts(Json& body, bool img2img);
  int runControlNetUnits(const Json& args, bool img2img);
  bool knowsControlNetModel(const QString& model) const;

  fake_http::FakeHttpServer http_;
  CheckpointList checkpoints_;
  QString current_;
  Json options_;
  bool controlNet_ = true;
  QStringList controlNetModels_;
  std::map<QString, FaultSetting> faults_;
  std::vector<Recorded> recorded_;
  qint64 nextSeed_ = 1000;
};

}  // namespace fake_sd_webui
