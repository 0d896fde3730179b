#pragma once

#include <map>
#include <memory>
#include <vector>

#include <QByteArray>
#include <QString>
#include <QStringList>

// A stand-in for a Stable Diffusion WebUI with its ControlNet extension, on loopback. It checks
// the request bodies the way the real API does (type errors, missing images, unknown samplers,
// scripts that are not installed), answers with real PNG pictures, records everything it is sent
// and can be told to answer late, never, with a failure or with garbage.
namespace fake_sd_webui {

enum class Fault {
  None,
  Delay,     // the normal answer, after delayMs
  Stall,     // read the request, never answer
  Fail500,   // 500 with the WebUI's error body
  Garbage,   // 200 with a body that is not JSON
  BadImage,  // 200 JSON of the right shape whose pictures are not valid base64 (elsewhere: Garbage)
  HugeImage  // 200 JSON of the right shape whose picture is a real PNG of 30000 x 30000 (elsewhere: Garbage)
};

struct Recorded {
  QString method;
  QString path;  // without the query
  QByteArray body;
  int status;     // the status it answers with; 0 for a stalled request
  QString query;  // "update=true" for "/controlnet/model_list?update=true"
};

class FakeSdWebUiServer;

class FakeSdWebUi {
 public:
  FakeSdWebUi();
  ~FakeSdWebUi();
  FakeSdWebUi(const FakeSdWebUi&) = delete;
  FakeSdWebUi& operator=(const FakeSdWebUi&) = delete;

  // Listens on 127.0.0.1 at `port` (0: a free port); false when it cannot.
  bool start(quint16 port = 0);
  // "http://127.0.0.1:<port>"
  QString baseUrl() const;

  // Without the extension "/controlnet/..." is a 404 and units in a body are a 422.
  void setControlNetInstalled(bool on);
  // Checkpoint titles as the WebUI shows them ("name.safetensors [shorthash]"; a title without
  // the bracket is a model whose hash was never computed). The first becomes the current model
  // when the current one is no longer among them.
  void setModels(QStringList titles);
  void setControlNetModels(QStringList names);
  // Per path ("" = every path without a fault of its own); Fault::None clears it. delayMs also
  // postpones the answers of the other faults. With `times`, only that many requests get the fault
  // and the path answers normally after them.
  void setFault(const QString& path, Fault fault, int delayMs = 0, int times = 0);

  std::vector<Recorded> requests() const;
  // The title of the loaded checkpoint ("sd_model_checkpoint" of the options).
  QString currentModel() const;

 private:
  std::unique_ptr<FakeSdWebUiServer> server_;
};

}  // namespace fake_sd_webui
