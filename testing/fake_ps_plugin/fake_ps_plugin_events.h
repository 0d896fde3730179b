#pragma once

#include <memory>

#include <grpcpp/generic/generic_stub.h>
#include <QCoroTask>
#include <QString>

namespace fake_ps_plugin {

inline constexpr char kOnEventPath[] = "/PsEvent/OnEvent";

// One call's outcome as the plug-in sees it: the status, and the answer when the status is OK.
struct RawEventResult {
  grpc::StatusCode code = grpc::StatusCode::UNKNOWN;
  QString error;
  int result = -1;
  QString msg;
  bool ok() const { return code == grpc::StatusCode::OK; }
};

// One event encoded and ready to go (see FakePsPluginEvents::prepare).
struct PreparedEvent;

// Sends Photoshop events to an event server the way the plug-in does: a generic call on the
// literal method path with the request encoded by hand.
class FakePsPluginEvents {
 public:
  FakePsPluginEvents(const QString& host, int port);

  // `metadata` adds one header (key, value) when the key is not empty.
  QCoro::Task<RawEventResult> send(QString name, QString data, QString metadataKey = QString(),
                                   QString metadataValue = QString());
  QCoro::Task<RawEventResult> sendSelection(QString data) { return send(QStringLiteral("selection"), data); }
  QCoro::Task<RawEventResult> sendFocus(QString data) { return send(QStringLiteral("focus"), data); }
  QCoro::Task<RawEventResult> sendMacFocus(int stat);

  // Encodes an event now and sends it later: the real plug-in encodes in its own process, so a bench
  // timing the receiving window leaves the encoding of a large event out. A prepared event goes once.
  std::shared_ptr<PreparedEvent> prepare(QString name, QString data, QString metadataKey = QString(),
                                         QString metadataValue = QString());
  QCoro::Task<RawEventResult> send(std::shared_ptr<PreparedEvent> prepared);

 private:
  std::shared_ptr<grpc::GenericStub> stub_;
};

}  // namespace fake_ps_plugin
