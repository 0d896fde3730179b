/*
 * Runs a result tile's actions as bloc events. Init and refresh re-emit a copy of the state.
 * Insert sends the tile's parameters to Photoshop as a push-image command. Download reads the
 * picture, cutting a repaint result to the selection, and writes it where the injected picker
 * says. Delete removes the record from the panel manager's shared list. The awaiting handlers
 * check emitter.isDone() after each await, so a closed bloc stops there. Outcomes reach the user
 * as toasts and go to the usage log, which drops them with a warning while the log service is not
 * registered.
 */
#include "app/ui/index/image_gen_item_bloc.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <QBuffer>
#include <QCoroSignal>
#include <QFile>
#include <QFileDialog>
#include <QSaveFile>

#include "app/ai/ai_operate_key.h"
#include "app/ai_engine/panel/ai_panel_manager.h"
#include "app/entity/ps/ps_cmd_entity.h"
#include "app/event/global_events.h"
#include "app/manager/ali_log.h"
#include "app/ps/ps_client.h"
#include "app/ps/ps_code.h"
#include "app/ui/index/custom_image_view.h"
#include "app/utils/file_picker_utils.h"
#include "app/widgets/ui_services/uix.h"
#include "foundation/event_wrapper/event_wrapper.h"
#include "foundation/log_wrapper/log_x.h"
#include "foundation/services_wrapper/services_factory.h"

namespace {

using bramble::Emitter;

// Writes `bytes` to `path` in one step, replacing a file that is there.
bool writeWhole(const QString& path, const QByteArray& bytes, QString* error) {
  // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed write
  // leaves an existing file as it was.
  QSaveFile file(path);
  // A short write counts as a failure too.
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
    *error = file.errorString();
    return false;
  }
  return true;
}

}  // namespace

ImageGenItemBloc::ImageGenItemBloc(router_wrapper::RouteSettings settings, SaveTargetPicker picker)
    : IBloc(bramble::makeState<ImageGenItemState>(settings)), picker_(std::move(picker)) {
  // Each event type is routed to its handler; the insert and download handlers are coroutines.
  on<ImageGenItemInitEvent>(&ImageGenItemBloc::_init);
  on<ImageGenItemRefreshEvent>(&ImageGenItemBloc::_onRefresh);
  on<InsertPSEvent>(&ImageGenItemBloc::_insertPS);
  on<DownloadPicEvent>(&ImageGenItemBloc::_download);
  on<DeleteEvent>(&ImageGenItemBloc::_delete);
}

QCoro::Task<std::optional<QString>> ImageGenItemBloc::systemSavePicker(QString proposedName) {
  return FilePickerUtils::saveAs(std::move(proposedName));
}

void ImageGenItemBloc::refresh() { add(ImageGenItemRefreshEvent{}); }

void ImageGenItemBloc::_init(const ImageGenItemInitEvent&, Emitter<ImageGenItemState>) {
  // Marks the view as initialised, then emits through the refresh event rather than directly.
  state()->viewStat = bramble::ViewStat::INITED;
  refresh();
}

void ImageGenItemBloc::_onRefresh(const ImageGenItemRefreshEvent&, Emitter<ImageGenItemState> emitter) {
  // Re-emits a copy of the current state; the tile view rebuilds from the page's record on each
  // state change.
  emitter(state()->clone());
}

QCoro::Task<void> ImageGenItemBloc::_insertPS(const InsertPSEvent&, Emitter<ImageGenItemState> emitter) {
  // A second tap while a push is pending is only logged. The flag is cleared only after Photoshop
  // has answered.
  if (isInserting_) {
    LogX::d(QStringLiteral("点击过于频繁，请稍后"));
    co_return;
  }
  isInserting_ = true;
  sendUsage(QStringLiteral("insert"), QStringLiteral("click"));
  PSCmdEntity entity(EnumPSCmd::pushImage, state()->item.params);
  std::optional<PSCmdResponseEntity> answer;
  try {
    auto pushing = services_factory::ofShared<PSClient>()->doCommand(entity);
    // A thrown error leaves answer empty, and the failure branch below reports it like a
    // non-success code.
    answer = co_await std::move(pushing);
  } catch (const std::exception& error) {
    LogX::e(QStringLiteral("置入 Photoshop 失败：") + QString::fromUtf8(error.what()));
  }
  // If the bloc closed while waiting for Photoshop, the handler stops before any toast or event.
  if (emitter.isDone()) co_return;
  isInserting_ = false;
  if (!answer || answer->code != PSCode::kSuccess) {
    const QString message = PSCode::getMsg(answer);
    UIX::of().showCenterToast(message);
    // A missing answer is logged with the code "null", and an empty message as "null" too.
    const QString code = answer ? QString::number(answer->code) : QStringLiteral("null");
    sendUsage(QStringLiteral("insert"), QStringLiteral("fail code-") + code + QStringLiteral(" msg-") +
                                            (message.isEmpty() ? QStringLiteral("null") : message));
  } else {
    sendUsage(QStringLiteral("insert"), QStringLiteral("success"));
  }
  // Sent after both success and failure.
  event_wrapper::sendEvent(InsertIntoPSEvent{});
}

QRect ImageGenItemBloc::cropRect(const PSConfig& config, QSize imageSize) {
  // The selection is in the document's coordinates and the picture is the configuration's cut of the
  // document at the engine's size: the same mapping the tile draws with.
  const QRectF part =
      CustomImageView::pictureRect(CustomImageView::sourceRectOf(config), CustomImageView::frameOf(config), imageSize);
  if (part.isEmpty()) return {};
  // Edges cut toward the picture's origin; the part lies inside the picture, so none is negative.
  const int left = int(std::floor(part.left()));
  const int top = int(std::floor(part.top()));
  const int right = int(std::floor(part.right()));
  const int bottom = int(std::floor(part.bottom()));
  // A part under one pixel wide or high after flooring gives an empty rectangle.
  if (right <= left || bottom <= top) return {};
  return QRect(left, top, right - left, bottom - top);
}

QString ImageGenItemBloc::proposedFileName(const QString& picturePath) {
  return FilePickerUtils::proposedPictureName(picturePath);
}

QCoro::Task<void> ImageGenItemBloc::_download(const DownloadPicEvent&, Emitter<ImageGenItemState> emitter) {
  const ImageListItem item = state()->item;
  const QString file = item.aiImg();
  QByteArray bytes;
  // Only repaint results are cut to the selection; other operations save the file's bytes
  // unchanged.
  if (item.params.type == AIOperateKey::repaint) {
    QImage picture;
    QFile source(file);
    if (!source.open(QIODevice::ReadOnly) || !picture.loadFromData(source.readAll())) {
      LogX::w(QStringLiteral("save: the picture cannot be decoded: ") + file);
      // An unreadable or undecodable repaint picture is only logged as a warning here, with no
      // toast.
      co_return;
    }
    const QRect crop = cropRect(item.psConfig, picture.size());
    if (crop.isEmpty()) {
      LogX::e(QStringLiteral("save: the selection covers none of the picture: ") + file);
      saveFailed();
      co_return;
    }
    // The cut-out is encoded as PNG into memory, so both branches end with bytes for the same
    // write path.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!picture.copy(crop).save(&buffer, "PNG")) {
      LogX::e(QStringLiteral("save: the cut-out cannot be encoded: ") + file);
      saveFailed();
      co_return;
    }
  } else {
    QFile source(file);
    if (!source.open(QIODevice::ReadOnly)) {
      LogX::e(QStringLiteral("save: the picture cannot be read: ") + file + QStringLiteral(" ") + source.errorString());
      saveFailed();
      co_return;
    }
    bytes = source.readAll();
  }

  // picker_ defaults to the system save dialog; it is offered a name built from the picture file's
  // extension.
  auto picking = picker_(proposedFileName(file));
  const std::optional<QString> target = co_await std::move(picking);
  // The dialog can stay open for a long time; if the bloc closed meanwhile, nothing is written.
  if (emitter.isDone()) co_return;
  // A cancelled dialog or an empty path shows the cancel toast and logs the save as "fail".
  if (!target || target->isEmpty()) {
    UIX::of().showToastLangFormat(l10n::LangKey::save_pic_cancel);
    sendUsage(QStringLiteral("save_pic"), QStringLiteral("fail"));
    co_return;
  }
  QString error;
  if (!writeWhole(*target, bytes, &error)) {
    LogX::e(QStringLiteral("save: writing ") + *target + QStringLiteral(" failed: ") + error);
    saveFailed();
    co_return;
  }
  sendUsage(QStringLiteral("save_pic"), QStringLiteral("success"));
  UIX::of().showToastLangFormat(l10n::LangKey::save_pic_succ);
}

// The failure toast and the "fail" usage event shared by the download failures.
void ImageGenItemBloc::saveFailed() {
  UIX::of().showToastLangFormat(l10n::LangKey::save_pic_fail);
  sendUsage(QStringLiteral("save_pic"), QStringLiteral("fail"));
}

void ImageGenItemBloc::_delete(const DeleteEvent& event, Emitter<ImageGenItemState> emitter) {
  AIPanelManager& panel = AIPanelManager::instance();
  // The front record's pid is noted before erasing, so deleting that record also clears
  // showGenAgain.
  const std::optional<QString> firstPid =
      panel.imgList.empty() ? std::nullopt : std::optional<QString>(panel.imgList.front().pid);
  // Every record with this pid is removed; an unknown pid removes nothing, yet success is still
  // reported below.
  std::erase_if(panel.imgList, [&](const ImageListItem& item) { return item.pid == event.item.pid; });
  if (firstPid && *firstPid == event.item.pid) panel.showGenAgain = false;
  sendUsage(QStringLiteral("del_pic"), QStringLiteral("success"));
  emitter(state()->clone());
  event_wrapper::sendEvent(InsertIntoPSEvent{});
}

void ImageGenItemBloc::sendUsage(const QString& event, const QString& value) {
  // Usage goes only to a registered AliLog; otherwise the event and value are logged as a warning
  // and lost.
  if (!services_factory::isRegistered<AliLog>()) {
    LogX::w(QStringLiteral("usage log not ready, dropped: ") + event + QStringLiteral(" ") + value);
    return;
  }
  services_factory::of<AliLog>().Send(event, value);
}
