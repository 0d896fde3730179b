#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QByteArray>
#include <QCoroTask>
#include <QSize>
#include <QString>

#include "app/tool_windows/ai_base/base_ai_bloc.h"
#include "app/tool_windows/crop_image/crop_image_event.h"
#include "app/tool_windows/crop_image/crop_image_state.h"
#include "app/tool_windows/crop_image/editor/crop_capture.h"
#include "app/tool_windows/frame/tool_window_bloc.h"
#include "foundation/router_wrapper/route_settings.h"

namespace crop_image {

// One capture of the frame, made away from the UI thread; none when it could not be drawn.
using Capturer = std::function<QCoro::Task<std::optional<QImage>>(CaptureJob)>;
// The save dialog: the suggested file name in, the chosen path or none out.
using SaveTargetPicker = std::function<QCoro::Task<std::optional<QString>>(QString proposedName)>;

struct CropImageOptions {
  ai_base::BaseAITimings timings;
  // Lets the loading card show before the frame is measured and captured.
  int prepareWaitMs = 500;
  Capturer capturer;        // captureFrame when unset
  SaveTargetPicker picker;  // the system's save dialog when unset
};

using CropImageBlocBase = tool_frame::ToolWindowBloc<ai_base::BaseAIEvent, ai_base::BaseAIState, ai_base::BaseAIBloc>;

// The canvas-extension window: turns the editor's frame into the inputs of an extension request
// (the covered part of the source, a mask and a canvas at 512, 768 or 1024 pixels wide, and the
// placement record for Photoshop), generates through the shared flow, and keeps each result in the
// extension history, from which a result can be shown, saved, inserted again or deleted.
class CropImageBloc : public CropImageBlocBase {
 public:
  explicit CropImageBloc(const router_wrapper::RouteSettings& settings, CropImageOptions options = {});

  CropImageState& cropState() const { return static_cast<CropImageState&>(*state()); }

  void refresh() override;
  // Places the shown history result into Photoshop.
  QCoro::Task<void> insertHistoryToPS();
  QCoro::Task<void> deleteImg(ImageListItem item);

  // "lumetra_" + a number + the source's extension.
  static QString proposedFileName(const QString& source);
  static QCoro::Task<std::optional<QString>> systemSavePicker(QString proposedName);

 protected:
  AIOperateKey windowOperation() const override { return AIOperateKey::expand_pic; }
  QCoro::Task<void> preparedGenerate(bool again) override;
  void initGenerateConfig(Json& request) override;
  void onGenerateSuc() override;
  void showGenerateFailDialog() override;

 private:
  QCoro::Task<void> _init(const CropImageInitEvent& event, bramble::Emitter<ai_base::BaseAIState> emitter);
  void _onRefresh(const CropImageRefreshEvent& event, bramble::Emitter<ai_base::BaseAIState> emitter);
  QCoro::Task<void> _download(const DownloadPicEvent& event, bramble::Emitter<ai_base::BaseAIState> emitter);
  void _clickUserGuide(const ClickUserGuidEvent& event, bramble::Emitter<ai_base::BaseAIState> emitter);
  void _selectTabEvent(const SelectTabEvent& event, bramble::Emitter<ai_base::BaseAIState> emitter);
  void _changeResultLayerOnMouseState(const ChangeResultLayerOnMouseStateEvent& event,
                                      bramble::Emitter<ai_base::BaseAIState> emitter);

  // Renders the frame's part of the mask or the canvas and writes it as JPEG; none when it failed.
  QCoro::Task<std::optional<QSize>> _capture(bool isMask, QString fileName, CapturePlan plan);

  CropImageOptions options_;
  // The start was refused with a toast already; the base's failure dialog would say it twice.
  bool refusedWithToast_ = false;
};

}  // namespace crop_image
