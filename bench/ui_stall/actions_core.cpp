// Actions that need only their own piece of the product: the installer check and a hostile hub frame on
// a real local socket.
#include <QCryptographicHash>
#include <QFile>
#include <QImage>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>

#include "app/multi_window/frame_codec.h"
#include "app/multi_window/frame_connection.h"
#include "app/widgets/dialogs/app_upgrade_flow.h"
#include "app/widgets/dialogs/installer_file.h"
#include "app/widgets/ui_services/uix.h"
#include "bench/ui_stall/action.h"
#include "foundation/base/async.h"
#include "foundation/base/window_scope.h"

namespace ui_stall {
namespace {

// The upgrade dialog finds a verified installer already downloaded (the confirm button checks its
// digest) and then installs it (the install button checks it again).
Outcome installerChecks(Context& context, int megabytes) {
  base::WindowScope scope(0);
  registerUIX();
  const QString installer = context.data.installer(megabytes);
  QFile file(installer);
  if (!file.open(QIODevice::ReadOnly)) return {0, QStringLiteral("installer not written")};
  QCryptographicHash hash(QCryptographicHash::Md5);
  hash.addData(&file);
  NewVersionEntity entity;
  entity.url = QStringLiteral("https://downloads.example/") + QFileInfo(installer).fileName();
  entity.md5 = QString::fromLatin1(hash.result().toHex());
  dialogs::AppUpgradeOptions options;
  options.downloadFolder = [folder = context.data.folder()] { return folder; };
  options.os = OsKind::linux;
  dialogs::AppUpgradeFlow flow(entity, options);
  bool installed = false;
  // The install button is tapped once the confirm button's check has found the file good (or not).
  QObject::connect(&flow, &dialogs::AppUpgradeFlow::changed, &flow, [&] {
    if (flow.phase() == dialogs::AppUpgradeFlow::Phase::downloading) return;
    QObject::disconnect(&flow, &dialogs::AppUpgradeFlow::changed, &flow, nullptr);
    base::launch(
        [](QPointer<dialogs::AppUpgradeFlow> target, bool* done) -> QCoro::Task<void> {
          if (target) co_await target->install();
          *done = true;
        }(&flow, &installed),
        QStringLiteral("install"));
  });
  Outcome outcome = measureUntil(
      context, [&] { flow.clickDownload(); }, [&] { return installed; });
  if (flow.phase() != dialogs::AppUpgradeFlow::Phase::ready) outcome.note = QStringLiteral("installer not accepted");
  return outcome;
}

// A registered window's frame of one object with as many keys as fit in `bytes`, arriving on a real
// local socket at the receiving end's frame connection.
Outcome hubFrameOfKeys(Context& context, qsizetype bytes) {
  base::WindowScope scope(0);
  const QByteArray arguments = context.data.objectOfKeys(bytes);
  QByteArray body = R"({"type":"call","to":0,"method":"bench","arguments":)" + arguments + "}";
  QByteArray frame(4, '\0');
  const quint32 size = quint32(body.size());
  for (int i = 0; i < 4; ++i) frame[i] = char((size >> (24 - 8 * i)) & 0xFF);
  frame += body;

  QLocalServer server;
  QLocalServer::removeServer(QStringLiteral("ui-stall-bench-hub"));
  if (!server.listen(QStringLiteral("ui-stall-bench-hub"))) return {0, QStringLiteral("no local server")};
  QLocalSocket sender;
  sender.connectToServer(server.fullServerName());
  if (!base::processEventsUntil([&] { return server.hasPendingConnections(); }, 10000))
    return {0, QStringLiteral("no connection")};
  multi_window::FrameConnection receiver(server.nextPendingConnection(), QStringLiteral("bench"));
  bool ended = false;
  QString how;
  receiver.setHandlers(
      [&](const Json&) {
        ended = true;
        how = QStringLiteral("delivered");
      },
      [&](const QString& reason) {
        ended = true;
        how = reason;
      });
  Outcome outcome = measureUntil(
      context, [&] { sender.write(frame); }, [&] { return ended; });
  if (outcome.note.isEmpty()) outcome.note = how.left(60);
  return outcome;
}

}  // namespace

void addCoreActions(std::vector<ScriptedAction>& actions) {
  actions.push_back({QStringLiteral("installer_md5"), QStringLiteral("installer's MD5 checks (confirm + install)"),
                     QStringLiteral("150 MiB installer"), 60, [](Context& c) { return installerChecks(c, 150); }});
  for (const auto& [bytes, size, timeout] : std::vector<std::tuple<qsizetype, QString, int>>{
           {4 << 20, QStringLiteral("4 MiB"), 20}, {256 << 10, QStringLiteral("256 KiB"), 60}}) {
    actions.push_back({QStringLiteral("hub_frame_") + QString(size).remove(' '),
                       QStringLiteral("hub frame of many keys arriving"), size + QStringLiteral(" frame, one object"),
                       timeout, [bytes](Context& c) { return hubFrameOfKeys(c, bytes); }});
  }
}

}  // namespace ui_stall
