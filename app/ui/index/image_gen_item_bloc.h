#pragma once

#include <functional>
#include <optional>

#include <QCoroTask>
#include <QImage>
#include <QRect>
#include <QString>

#include "app/entity/ps/ps_config.h"
#include "app/ui/index/image_gen_item_event.h"
#include "app/ui/index/image_gen_item_state.h"
#include "app/utils/file_picker_utils.h"
#include "foundation/bramble/i_bloc.h"
#include "foundation/router_wrapper/route_settings.h"

// One result tile's logic: insert its picture into Photoshop, save it to a file, delete it from
// the window's result list. Each tile has its own, independent of the screen's bloc and of the
// other tiles.
class ImageGenItemBloc : public bramble::IBloc<ImageGenItemEvent, ImageGenItemState> {
 public:
  // The system's save dialog.
  static QCoro::Task<std::optional<QString>> systemSavePicker(QString proposedName);

  explicit ImageGenItemBloc(router_wrapper::RouteSettings settings, SaveTargetPicker picker = &systemSavePicker);

  void refresh();
  bool isInserting() const { return isInserting_; }

  // The part of a picture of `imageSize` that the configuration's selection covers, kept inside the
  // picture; empty when nothing of it is left.
  static QRect cropRect(const PSConfig& config, QSize imageSize);
  // "lumetra_" + a random whole number + the picture file's extension.
  static QString proposedFileName(const QString& picturePath);

 private:
  void _init(const ImageGenItemInitEvent& event, bramble::Emitter<ImageGenItemState> emitter);
  void _onRefresh(const ImageGenItemRefreshEvent& event, bramble::Emitter<ImageGenItemState> emitter);
  QCoro::Task<void> _insertPS(const InsertPSEvent& event, bramble::Emitter<ImageGenItemState> emitter);
  QCoro::Task<void> _download(const DownloadPicEvent& event, bramble::Emitter<ImageGenItemState> emitter);
  void _delete(const DeleteEvent& event, bramble::Emitter<ImageGenItemState> emitter);

  void saveFailed();
  static void sendUsage(const QString& event, const QString& value);

  SaveTargetPicker picker_;
  bool isInserting_ = false;
};
