#pragma once

#include <functional>
#include <optional>

#include <QCoroTask>
#include <QString>

#include "app/entity/ps/params.h"
#include "app/tool_windows/ai_base/base_ai_bloc.h"
#include "app/tool_windows/art_merge/art_merge_event.h"
#include "app/tool_windows/art_merge/art_merge_state.h"
#include "app/tool_windows/frame/tool_window_bloc.h"
#include "app/utils/file_picker_utils.h"
#include "foundation/router_wrapper/route_settings.h"

namespace art_merge {

// The style-fusion window: it fuses the selection's picture with the chosen style through the shared
// generation flow, keeps each result as a fusion record, saves results to disk and places them into
// the Photoshop document.
class ArtMergeBloc
    : public tool_frame::ToolWindowBloc<ai_base::BaseAIEvent, ai_base::BaseAIState, ai_base::BaseAIBloc> {
 public:
  explicit ArtMergeBloc(const router_wrapper::RouteSettings& settings, ai_base::BaseAITimings timings = {},
                        SaveTargetPicker picker = &FilePickerUtils::saveAs);

  // The usage value of a successful fusion with this style picture; throws when it cannot be made.
  static QString successUsageValue(const QString& styleImg, const QString& operationWord);

  ArtMergeState& artState() const;

  void refresh() override;
  // Places the picture of `params` into the Photoshop document; on success the window steps aside.
  QCoro::Task<void> onDoInsertPsEvents(Params params);

 protected:
  AIOperateKey windowOperation() const override { return AIOperateKey::art_fusion; }
  QCoro::Task<void> preparedGenerate(bool again) override;
  void initGenerateConfig(Json& request) override;
  void onGenerateSuc() override;

 private:
  QCoro::Task<void> _init(const ArtMergeInitEvent& event, bramble::Emitter<ai_base::BaseAIState> emitter);
  QCoro::Task<void> _download(const DownloadFusionPicEvent& event, bramble::Emitter<ai_base::BaseAIState> emitter);
  QCoro::Task<void> recordFusion(ImageListItem item);
  void saveFailed();

  SaveTargetPicker picker_;
};

}  // namespace art_merge
