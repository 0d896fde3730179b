// Actions that need only their own piece of the product: the installer check, a hostile hub frame on a
// real local socket, and the canvas-extension capture.
#include <QCryptographicHash>
#include <QFile>
#include <QImage>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>

#include "app/entity/ps/ps_config.h"
#include "app/multi_window/crop_image/edit_data_access.h"
#include "app/multi_window/crop_image/editor/crop_capture.h"
#include "app/multi_window/crop_image/editor/edit_data.h"
#include "app/multi_window/hub/frame_codec.h"
#include "app/multi_window/hub/frame_connection.h"
#include "app/utils/capture_util.h"
#include "app/utils/uix.h"
#include "app/widgets/dialogs/app_upgrade_flow.h"
#include "app/widgets/dialogs/installer_file.h"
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

// The canvas-extension window's two captures (mask and canvas) for a frame of `framePx` output pixels,
// rendered for the engine's `target` width as its bloc renders them: the whole editor area at the
// ratio of the target to the frame's width on screen, then the frame cut out and written as JPEG.
Outcome canvasCapture(Context& context, int framePx, int target) {
  base::WindowScope scope(60);
  registerUIX();
  const QString source = context.data.png(1024);
  PSConfig config;
  config.size = {1024, 1024};
  config.size_ai = {1024, 1024};
  auto data = crop_image::makeEditData();
  crop_image::setEditConfig(*data, config);
  crop_image::layoutEditor(*data, QSizeF(800, 500));
  data->setTargetSize(framePx, framePx);
  const std::optional<crop_image::CropGeometry> geometry = crop_image::geometryOf(*data);
  if (!geometry) return {0, QStringLiteral("no frame")};
  const double ratio = target / geometry->cropRect.width();
  int written = 0;
  bool over = false;
  auto captureBoth = [](std::shared_ptr<crop_image::EditData> edit, QString picture, double ratio, QString folder,
                        int* written, bool* over) -> QCoro::Task<void> {
    for (bool isMask : {true, false}) {
      std::unique_ptr<QWidget> view(crop_image::makeCaptureView(edit, isMask, picture));
      const QSizeF area = edit->initUISize.get();
      const std::optional<QByteArray> png =
          co_await CaptureUtil::captureImage(view.get(), area.width(), area.height(), ratio);
      QImage rendering;
      if (!png || !rendering.loadFromData(*png)) break;
      const QRect cut = crop_image::captureCutRect(*edit, ratio);
      if (crop_image::writeCaptureJpeg(rendering.copy(cut), folder + (isMask ? "/mask.jpg" : "/extend.jpg")))
        ++*written;
    }
    *over = true;
  };
  Outcome outcome = measureUntil(
      context,
      [&] {
        base::launch(captureBoth(data, source, ratio, context.data.folder(), &written, &over),
                     QStringLiteral("capture"));
      },
      [&] { return over; });
  const QSize area = (geometry->initUISize * ratio).toSize();
  outcome.note = QStringLiteral("renders %1x%2 px").arg(area.width()).arg(area.height()) +
                 (written == 2 ? QString() : QStringLiteral(", capture failed"));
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
  for (int target : {512, 1024}) {
    for (int frame : {10, 160, 400}) {
      actions.push_back({QStringLiteral("capture_%1_%2").arg(frame).arg(target),
                         QStringLiteral("canvas-extension capture"),
                         QStringLiteral("frame %1 px, target %2").arg(frame).arg(target), 20,
                         [frame, target](Context& c) { return canvasCapture(c, frame, target); }});
    }
  }
}

}  // namespace ui_stall
