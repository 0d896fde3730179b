// Actions that need only their own piece of the product: the installer check, and hub frames on a real
// local socket: the largest the caps accept and hostile ones they refuse.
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

// A call frame around `arguments`, as the hub's peers write it: a 4-byte big-endian length, then the body.
QByteArray callFrame(const QByteArray& arguments) {
  const QByteArray body = R"({"type":"call","to":0,"method":"bench","arguments":)" + arguments + "}";
  QByteArray frame(4, '\0');
  const quint32 size = quint32(body.size());
  for (int i = 0; i < 4; ++i) frame[i] = char((size >> (24 - 8 * i)) & 0xFF);
  return frame + body;
}

// The largest call the frame caps accept: 4 MiB in all, objects of at most 256 members, at most 50,000
// values. Arguments of 200 lists of 240 texts each (48,201 values), the texts as long as the size allows.
QByteArray largestAcceptedArguments() {
  constexpr int kLists = 200;
  constexpr int kTexts = 240;
  const QByteArray filler = "soft cinematic lighting, a quiet harbour town at dusk, lanterns reflected in the water, ";
  for (qsizetype length = multi_window::kMaxFrameBytes / (kLists * kTexts); length > 0; --length) {
    QByteArray text;
    while (text.size() < length) text += filler;
    text.truncate(length);
    QByteArray arguments = "{";
    for (int list = 0; list < kLists; ++list) {
      if (list > 0) arguments += ',';
      arguments += "\"list" + QByteArray::number(list) + "\":[";
      for (int i = 0; i < kTexts; ++i) arguments += (i > 0 ? ",\"" : "\"") + text + '"';
      arguments += ']';
    }
    arguments += '}';
    if (callFrame(arguments).size() - 4 <= multi_window::kMaxFrameBytes) return arguments;
  }
  return "{}";
}

// A registered window's frame arriving on a real local socket at the receiving end's frame connection,
// until the connection delivered it or dropped the peer.
Outcome frameArriving(Context& context, const QByteArray& frame) {
  base::WindowScope scope(0);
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

// A frame of one object with as many keys as fit in `bytes`.
Outcome hubFrameOfKeys(Context& context, qsizetype bytes) {
  return frameArriving(context, callFrame(context.data.objectOfKeys(bytes)));
}

Outcome hubFrameAccepted(Context& context) {
  const QByteArray frame = callFrame(largestAcceptedArguments());
  Outcome outcome = frameArriving(context, frame);
  outcome.note = QStringLiteral("%1 bytes, ").arg(frame.size() - 4) + outcome.note;
  return outcome;
}

}  // namespace

void addCoreActions(std::vector<ScriptedAction>& actions) {
  actions.push_back({QStringLiteral("installer_md5"), QStringLiteral("installer's MD5 checks (confirm + install)"),
                     QStringLiteral("150 MiB installer"), 60, [](Context& c) { return installerChecks(c, 150); }});
  actions.push_back({QStringLiteral("hub_frame_accepted"), QStringLiteral("hub frame at the caps arriving"),
                     QStringLiteral("4 MiB, 200 x 240 texts (48,201 values)"), 60, hubFrameAccepted});
  for (const auto& [bytes, size, timeout] : std::vector<std::tuple<qsizetype, QString, int>>{
           {4 << 20, QStringLiteral("4 MiB"), 20}, {256 << 10, QStringLiteral("256 KiB"), 60}}) {
    actions.push_back({QStringLiteral("hub_frame_") + QString(size).remove(' '),
                       QStringLiteral("hub frame of many keys arriving"), size + QStringLiteral(" frame, one object"),
                       timeout, [bytes](Context& c) { return hubFrameOfKeys(c, bytes); }});
  }
}

}  // namespace ui_stall
