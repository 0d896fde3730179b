#include "testing/fake_ps_plugin/fake_ps_plugin_events.h"

#include <grpcpp/client_context.h>
#include <grpcpp/support/byte_buffer.h>

#include "app/grpc/grpc_channel.h"
#include "app/grpc/lumetra_link.pb.h"
#include "app/grpc/ui_thread_status.h"

namespace fake_ps_plugin {

struct PreparedEvent {
  grpc::ClientContext context;
  grpc::ByteBuffer request;
  grpc::ByteBuffer response;
  std::shared_ptr<grpc::GenericStub> stub;
};

namespace {

grpc::ByteBuffer bufferOf(const std::string& bytes) {
  grpc::Slice slice(bytes);
  return grpc::ByteBuffer(&slice, 1);
}

std::string bytesOf(const grpc::ByteBuffer& buffer) {
  std::vector<grpc::Slice> slices;
  if (!buffer.Dump(&slices).ok()) return {};
  std::string bytes;
  for (const grpc::Slice& s : slices) bytes.append(reinterpret_cast<const char*>(s.begin()), s.size());
  return bytes;
}
}  // namespace

FakePsPluginEvents::FakePsPluginEvents(const QString& host, int port)
    : stub_(std::make_shared<grpc::GenericStub>(ps_link::NewGrpcChannel(host, port))) {}

std::shared_ptr<PreparedEvent> FakePsPluginEvents::prepare(QString name, QString data, QString metadataKey,
                                                           QString metadataValue) {
  OnEventRequest request;
  request.set_name(name.toStdString());
  request.set_data(data.toStdString());
  auto call = std::make_shared<PreparedEvent>();
  call->stub = stub_;
  call->request = bufferOf(request.SerializeAsString());
  if (!metadataKey.isEmpty()) call->context.AddMetadata(metadataKey.toStdString(), metadataValue.toStdString());
  return call;
}

QCoro::Task<RawEventResult> FakePsPluginEvents::send(QString name, QString data, QString metadataKey,
                                                     QString metadataValue) {
  // Named before it is awaited: g++ 12 mishandles temporaries inside co_await.
  auto sending = send(prepare(std::move(name), std::move(data), std::move(metadataKey), std::move(metadataValue)));
  co_return co_await std::move(sending);
}

QCoro::Task<RawEventResult> FakePsPluginEvents::send(std::shared_ptr<PreparedEvent> call) {
  ps_link::UiThreadStatus done;
  stub_->UnaryCall(&call->context, kOnEventPath, grpc::StubOptions(), &call->request, &call->response,
                   done.callback(call));
  const grpc::Status status = co_await done.wait();
  RawEventResult result;
  result.code = status.error_code();
  result.error = QString::fromStdString(status.error_message());
  if (!status.ok()) co_return result;
  OnEventResponse response;
  if (!response.ParseFromString(bytesOf(call->response))) {
    result.code = grpc::StatusCode::DATA_LOSS;
    result.error = QStringLiteral("undecodable OnEventResponse");
    co_return result;
  }
  result.result = response.result();
  result.msg = QString::fromStdString(response.msg());
  co_return result;
}

QCoro::Task<RawEventResult> FakePsPluginEvents::sendMacFocus(int stat) {
  return send(QStringLiteral("macos_focus"), QStringLiteral("{\"stat\":%1}").arg(stat));
}

}  // namespace fake_ps_plugin
