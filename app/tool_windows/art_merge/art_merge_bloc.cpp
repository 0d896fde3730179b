/*
 * Drives the style-fusion window: it turns the view's hover, compare and save events into state
 * changes, fills the engine request for the shared generation flow, and acts on its results. Every
 * state change is published the same way, by queuing a refresh event whose handler emits a clone
 * of the state. The flow's overrides split the work: preparedGenerate clears the shown record and
 * checks the selection size, initGenerateConfig builds the request, and onGenerateSuc logs usage
 * and stores a fusion record. Saving copies a result file to a path from the injected picker;
 * inserting sends the picture to Photoshop through the PS client.
 */
#include "app/tool_windows/art_merge/art_merge_bloc.h"

#include <cmath>
#include <exception>
#include <utility>

#include <QFile>
#include <QSaveFile>

#include "app/event/global_events.h"
#include "app/grpc/grpc_window_channel.h"
#include "app/l10n/i18n.h"
#include "app/manager/art_style_manager.h"
#include "app/multi_window/window_controller.h"
#include "app/ps/ps_client.h"
#include "app/tool_windows/art_merge/art_fusion_utils.h"
#include "foundation/base/async.h"
#include "foundation/base/json.h"
#include "foundation/log_wrapper/log_x.h"
#include "foundation/services_wrapper/services_factory.h"

namespace art_merge {
namespace {

using l10n::I18N;
using l10n::LangKey;

// A selection size the engine can be asked for: two finite, positive numbers.
bool hasTwoNumberSize(const std::optional<PSConfig>& config) {
  // Exactly two entries are required, because initGenerateConfig reads w and h from indexes 0 and
  // 1.
  if (!config || config->size_ai.size() != 2) return false;
  for (const double side : config->size_ai) {
    // NaN, infinity, zero and negatives all refuse, so {512, 0} or {512, NaN} are rejected.
    if (!std::isfinite(side) || side <= 0) return false;
  }
  return true;
}

// Copies a whole file in one step, replacing what is at `target`.
bool copyWhole(const QString& source, const QString& target, QString* error) {
  // A failed open reports through error and leaves target untouched.
  QFile in(source);
  if (!in.open(QIODevice::ReadOnly)) {
    *error = in.errorString();
    return false;
  }
  const QByteArray bytes = in.readAll();
  // QSaveFile writes to a temporary file and replaces target only on commit, so a short write or
  // failed commit leaves any earlier file at target as it was.
  QSaveFile out(target);
  if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit()) {
    *error = out.errorString();
    return false;
  }
  return true;
}

}  // namespace

ArtMergeBloc::ArtMergeBloc(const router_wrapper::RouteSettings& settings, ai_base::BaseAITimings timings,
                           SaveTargetPicker picker)
    : ToolWindowBloc(bramble::makeState<ArtMergeState>(settings), timings), picker_(std::move(picker)) {
  // Each toggle handler flips its field and queues a refresh instead of emitting, so all state
  // publication goes through the one refresh handler.
  on<ArtMergeInitEvent>(&ArtMergeBloc::_init);
  on<ArtMergeRefreshEvent>([this](const ArtMergeRefreshEvent&, bramble::Emitter<ai_base::BaseAIState> emitter) {
    emitter(artState().clone());
  });
  on<ChangeOnMouseStateEvent>([this](const ChangeOnMouseStateEvent&, bramble::Emitter<ai_base::BaseAIState>) {
    // Values alternate between 0 and 1: 0 becomes 1, 1 becomes 0, and any other value becomes 0.
    artState().onMouseState = artState().onMouseState == 0 ? 1 : 0;
    refresh();
  });
  on<ChangeCompareStateEvent>([this](const ChangeCompareStateEvent&, bramble::Emitter<ai_base::BaseAIState>) {
    artState().compareState = artState().compareState == 0 ? 1 : 0;
    refresh();
  });
  on<DownloadFusionPicEvent>(&ArtMergeBloc::_download);
  on<ChangeResultLayerOnMouseStateEvent>(
      [this](const ChangeResultLayerOnMouseStateEvent&, bramble::Emitter<ai_base::BaseAIState>) {
        artState().resultLayerOnMouseState = artState().resultLayerOnMouseState == 0 ? 1 : 0;
        refresh();
      });

  registerEvent<ChangeMoreStylePic>([this](const ChangeMoreStylePic& event) {
    // A new shared PicItem replaces the old one, so clones made earlier keep pointing at the
    // previous style.
    artState().moreStyleItem = std::make_shared<PicItem>(event.picItem);
    refresh();
  });
  registerEvent<SetInitPic>([this](const SetInitPic& event) {
    // Only the picture changes: the first style is shown by its address, with the initial item's
    // version, id and extra data.
    artState().moreStyleItem->img = event.url;
    // This writes through the shared pointer, so every clone that shares this item sees the new
    // picture as well.
    refresh();
  });
  registerEvent<ChangeHistoryCurrentImgItem>([this](const ChangeHistoryCurrentImgItem& event) {
    // ArtStyleManager is a single shared instance; the view reads currentHistoryItem and
    // currentTab from it to decide whether a record fills the result pane.
    ArtStyleManager::instance().currentHistoryItem = event.item;
    refresh();
  });
  registerEvent<ChangeIndexCurrentTabState>([this](const ChangeIndexCurrentTabState& event) {
    ArtStyleManager::instance().currentTab = event.index;
    refresh();
  });
}

ArtMergeState& ArtMergeBloc::artState() const { return static_cast<ArtMergeState&>(*state()); }

void ArtMergeBloc::refresh() { add(ArtMergeRefreshEvent{}); }

QCoro::Task<void> ArtMergeBloc::_init(const ArtMergeInitEvent&, bramble::Emitter<ai_base::BaseAIState> emitter) {
  // alive is tested after the await and before state is touched.
  const auto alive = guard();
  const bool dragResize = co_await tool_frame::dragResizeEnabled();
  if (!alive || emitter.isDone()) co_return;
  ArtMergeState& s = artState();
  s.isDragResizeEnabled = dragResize;
  s.connState = ai_base::AIConnState::connecting;
  s.viewStat = bramble::ViewStat::INITED;
  // The state is published as connecting before the connection check runs, so the view shows that
  // state while the check is pending.
  emitter(s.clone());
  co_await checkConnectionOnFocus();
}

QCoro::Task<void> ArtMergeBloc::preparedGenerate(bool) {
  // The result pane follows the new generation, not a record chosen before it.
  ArtStyleManager& manager = ArtStyleManager::instance();
  // Clearing both the item and the pid makes the view's record branch false.
  manager.currentHistoryItem.reset();
  manager.currentPid.clear();
  // The engine is asked for the selection's size; launch arguments without one cannot be fused.
  if (!hasTwoNumberSize(artState().psConfig)) {
    LogX::w(QStringLiteral("选区配置缺少 size_ai"));
    // Throwing GenerateRefused with the create-failed tip stops the generation before any request
    // is built.
    throw ai_base::GenerateRefused(I18N::text(LangKey::tip_ai_create_fail));
  }
  co_return;
}

// value() and at() throw if psConfig lacks a two-entry size; hasTwoNumberSize in preparedGenerate
// is the check that guards this.
void ArtMergeBloc::initGenerateConfig(Json& request) {
  const ArtMergeState& s = artState();
  const PicItem& style = *s.moreStyleItem;
  LogX::d(QStringLiteral("风格额外数据：") + QString::fromStdString(style.extra_data.dump()));
  // No style chosen yet, or a server name that is no plain name: there is nothing to fuse with.
  const QString styleAddress =
      style.img.value_or(QString()).isEmpty() ? QString() : ArtFusionUtils::FormateImgUrl(style);
  // An empty img skips FormateImgUrl, and a non-empty one can still come back empty when its
  // address is refused.
  if (styleAddress.isEmpty()) {
    LogX::w(QStringLiteral("风格图片名称不可用：") + style.img.value_or(QString()));
    throw ai_base::GenerateRefused(I18N::text(LangKey::tip_ai_create_fail));
  }
  const ArtStyleManager& manager = ArtStyleManager::instance();
  request["prompt"] = safe_convert::asString(style.extra_data, "prompt").toStdString();
  // The slider value is inverted: a threshold of 55 sends threshold_b 200, and 0 sends 255.
  request["threshold_b"] = 255 - manager.threshold;
  request["weight"] = manager.weight;
  request["module"] = artFusionModuleName(manager.model).toStdString();
  request["img1"] = styleAddress.toStdString();
  // The engine is asked for the selection's own size in its unit, taken unchanged from size_ai.
  request["w"] = s.psConfig.value().size_ai.at(0);
  request["h"] = s.psConfig.value().size_ai.at(1);
}

// As an example, "styles/oil.png?v=3" is cut at '?' to "styles/oil.png", then to the last '/' part
// "oil.png", then to the part before '.' "oil", giving "success msg-<word>-pid-oil".
QString ArtMergeBloc::successUsageValue(const QString& styleImg, const QString& operationWord) {
  const QString name =
      styleImg.section(QLatin1Char('?'), 0, 0).section(QLatin1Char('/'), -1).section(QLatin1Char('.'), 0, 0);
  // A picture picked from disk is named for what it is, not for its file.
  if (name.contains(QLatin1Char(':'))) {
    return QStringLiteral("success msg-") + operationWord + QStringLiteral("-pid-custom_style}");
  }
  return QStringLiteral("success msg-") + operationWord + QStringLiteral("-pid-") + name;
}

void ArtMergeBloc::onGenerateSuc() {
  const ArtMergeState& s = artState();
  // Failures while building or sending the usage log are logged and swallowed, so the record below
  // is still stored.
  try {
    const QString word = AIOperateKeyExtension::name(s.params.type);
    const PicItem& style = *s.moreStyleItem;
    // Local picks skip the name parsing and are always reported as the custom style.
    const QString value = style.isLocalPick
                              ? QStringLiteral("success msg-") + word + QStringLiteral("-pid-custom_style}")
                              : successUsageValue(style.img.value_or(QString()), word);
    ps_link::GrpcWindowChannel::sendAliLog(QStringLiteral("generate"), value);
  } catch (const std::exception& e) {
    LogX::w(QStringLiteral("e =======> ") + QString::fromUtf8(e.what()));
  }
  // When there is no configuration, an empty PSConfig is used, so a record is stored in every
  // case.
  ImageListItem item{s.params.pid, s.params, false, s.psConfig.value_or(PSConfig{})};
  // Storing runs detached: onGenerateSuc returns without waiting for the write.
  base::launch(recordFusion(std::move(item)), QStringLiteral("store fusion record"));
}

QCoro::Task<void> ArtMergeBloc::recordFusion(ImageListItem item) {
  const auto alive = guard();
  ArtStyleManager& manager = ArtStyleManager::instance();
  const bool saved = co_await manager.insertHistory(item);
  if (!saved) {
    // The list re-reads the file at each redraw: without this the result would vanish from it.
    manager.unsavedHistory.prepend(item);
    // The list keeps the newest record first and is capped at kMaxHistory, so the oldest unsaved
    // record drops once the cap is passed.
    if (manager.unsavedHistory.size() > ArtStyleManager::kMaxHistory) manager.unsavedHistory.removeLast();
  }
  // The unsaved list lives in the manager, so it is updated even when the bloc is gone; only the
  // toast needs the bloc.
  if (!alive) co_return;
  if (!saved) showToast(I18N::text(LangKey::fusion_record_not_saved));
  // The panel lists the file's records: it is told once the record is in the file.
  event_wrapper::sendEvent(RefreshPanelEvent{});
}

QCoro::Task<void> ArtMergeBloc::onDoInsertPsEvents(Params params) {
  const auto alive = guard();
  PSCmdEntity command(EnumPSCmd::pushImage, std::move(params));
  const std::optional<PSCmdResponseEntity> answer = co_await services_factory::of<PSClient>().doCommand(command);
  if (!alive) co_return;
  // Code 1 counts as success. A missing answer logs nothing, but the panel and state are still
  // refreshed.
  if (answer && answer->code == 1) {
    sendOwnUsageLog(QStringLiteral("insert"), QStringLiteral("success"));
    // The window is minimized only when it has a controller.
    if (artState().windowController) artState().windowController->minimize();
  } else if (answer) {
    sendOwnUsageLog(QStringLiteral("insert"), QStringLiteral("fail-msg-") + answer->msg);
  }
  event_wrapper::sendEvent(RefreshPanelEvent{});
  refresh();
}

QCoro::Task<void> ArtMergeBloc::_download(const DownloadFusionPicEvent& event,
                                          bramble::Emitter<ai_base::BaseAIState> emitter) {
  // aiImg is the path of the result file that is copied to the picked target.
  const QString file = event.item.aiImg();
  auto picking = picker_(FilePickerUtils::proposedPictureName(file));
  const std::optional<QString> target = co_await std::move(picking);
  // Nothing more happens if the emitter is done by the time the picker returns.
  if (emitter.isDone()) co_return;
  // A cancelled pick and an empty path both count as a cancelled save and are logged as a save
  // failure.
  if (!target || target->isEmpty()) {
    showToast(I18N::text(LangKey::save_pic_cancel));
    ps_link::GrpcWindowChannel::sendAliLog(QStringLiteral("save_pic"), QStringLiteral("fail"));
    co_return;
  }
  // Success is told only once the copy is on disk.
  QString error;
  if (!copyWhole(file, *target, &error)) {
    LogX::e(QStringLiteral("save: copying ") + file + QStringLiteral(" to ") + *target + QStringLiteral(" failed: ") +
            error);
    // A failed copy shows the failure tip and logs the failure, with the file error kept in the
    // log.
    saveFailed();
    co_return;
  }
  ps_link::GrpcWindowChannel::sendAliLog(QStringLiteral("save_pic"), QStringLiteral("success"));
  showToast(I18N::text(LangKey::save_pic_succ));
}

void ArtMergeBloc::saveFailed() {
  showToast(I18N::text(LangKey::save_pic_fail));
  ps_link::GrpcWindowChannel::sendAliLog(QStringLiteral("save_pic"), QStringLiteral("fail"));
}

}  // namespace art_merge
