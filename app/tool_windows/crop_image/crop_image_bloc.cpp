/*
 * Runs the crop-and-extend window's bloc, whose handlers all change one shared state through
 * cropState(). Event handlers write to that state in place and call refresh(), which queues an
 * event that emits a clone. Initialising lays out the editor from the selection, then picks and
 * checks the current AI engine before marking the view INITED. Before each generation,
 * preparedGenerate crops the source picture and captures the mask and the canvas into the run's
 * output folder, then saves the placement config. After a generation succeeds, the result goes
 * into the extension history, which the delete, insert and download paths then work on.
 */
#include "app/tool_windows/crop_image/crop_image_bloc.h"

#include <algorithm>
#include <memory>
#include <utility>

#include <QCoroSignal>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QRandomGenerator>
#include <QSaveFile>

#include "app/ai_engine/ai_engine_manager.h"
#include "app/ai_engine/ai_factory.h"
#include "app/ai_engine/sd/stable_diffusion_global_cfg.h"
#include "app/entity/ps/ps_cmd_entity.h"
#include "app/grpc/grpc_window_channel.h"
#include "app/l10n/i18n.h"
#include "app/manager/extend_image_manager.h"
#include "app/ps/ps_client.h"
#include "app/tool_windows/crop_image/crop_inputs.h"
#include "app/tool_windows/crop_image/edit_data_access.h"
#include "app/tool_windows/crop_image/editor/crop_capture.h"
#include "app/tool_windows/crop_image/editor/edit_data.h"
#include "app/utils/file_picker_utils.h"
#include "app/utils/utils.h"
#include "foundation/base/async.h"
#include "foundation/base/plain_text_error.h"
#include "foundation/log_wrapper/log_x.h"
#include "foundation/services_wrapper/services_factory.h"

namespace crop_image {
namespace {

using ai_base::BaseAIState;
using bramble::Emitter;
using l10n::I18N;

// The capture toast is a fixed text of this window, not a language table entry.
const QString kCaptureFailedToast = QStringLiteral("截图失败");

QString numberText(double value) { return QString::number(value, 'g', 10); }

}  // namespace

// An empty capturer or picker in the options falls back to the real frame capture or the system
// save dialog, so a caller only fills what it replaces. Each event type is tied to its handler
// here.
CropImageBloc::CropImageBloc(const router_wrapper::RouteSettings& settings, CropImageOptions options)
    : CropImageBlocBase(bramble::makeState<CropImageState>(settings), options.timings), options_(std::move(options)) {
  if (!options_.capturer) options_.capturer = &captureFrame;
  if (!options_.picker) options_.picker = &CropImageBloc::systemSavePicker;
  on<CropImageInitEvent>(&CropImageBloc::_init);
  on<CropImageRefreshEvent>(&CropImageBloc::_onRefresh);
  on<DownloadPicEvent>(&CropImageBloc::_download);
  on<ClickUserGuidEvent>(&CropImageBloc::_clickUserGuide);
  on<SelectTabEvent>(&CropImageBloc::_selectTabEvent);
  on<ChangeResultLayerOnMouseStateEvent>(&CropImageBloc::_changeResultLayerOnMouseState);
}

// Handlers change cropState() in place and then call this. _onRefresh emits a clone, so views
// always receive a new state object.
void CropImageBloc::refresh() { add(CropImageRefreshEvent{}); }

QCoro::Task<void> CropImageBloc::_init(const CropImageInitEvent&, Emitter<BaseAIState> emitter) {
  // The geometry takes the selection before anything can draw the editor: a redraw asked for while
  // the engine check below runs must not lay the editor out on an empty configuration.
  if (cropState().hasUsableConfig && cropState().psConfig) {
    setEditConfig(*cropState().editData, *cropState().psConfig);
  } else {
    LogX::e(QStringLiteral("扩图窗口的启动参数缺少 size/size_ai"));
  }
  // After every await the emitter may be done because the bloc closed; the handler then returns
  // before touching any state.
  const bool dragResize = co_await tool_frame::dragResizeEnabled();
  if (emitter.isDone()) co_return;
  cropState().isDragResizeEnabled = dragResize;
  std::optional<ai_engine::AIEngineItemEntity> entry = co_await ai_engine::AIEngineManager::instance().getCurrent();
  // With no current engine the handler returns without emitting, so no INITED state is sent.
  if (emitter.isDone() || !entry) co_return;
  std::shared_ptr<ai_engine::AbsAIEngine> engine =
      ai_engine::AIFactory::obtainEngine(std::make_shared<ai_engine::AIEngineItemEntity>(*entry));
  cropState().aiEngine = engine;
  cropState().curEngineCfg = entry;
  // The flag stays true unless tryConnect throws; it alone decides between the connecting and
  // disconnected states below.
  bool checked = true;
  try {
    co_await engine->tryConnect();
  } catch (const std::exception& error) {
    // A damaged engine settings file, for one: the window still opens, as not connected, rather than
    // staying on its loading page.
    LogX::w(QStringLiteral("扩图窗口的引擎检查失败：") + QString::fromUtf8(error.what()));
    checked = false;
  }
  if (emitter.isDone()) co_return;
  ai_engine::AbsAIEngine::Config config = engine->getConfig();
  // An engine that returns no config gets the default Stable Diffusion configuration, so engineCfg
  // is never left null here.
  cropState().engineCfg =
      config ? config
             : std::make_shared<ai_engine::StableDiffusionGlobalCfg>(ai_engine::StableDiffusionGlobalCfg::defCfg());
  cropState().connState = checked ? ai_base::AIConnState::connecting : ai_base::AIConnState::disconnected;
  cropState().viewStat = bramble::ViewStat::INITED;
  emitter(cropState().clone());
}

void CropImageBloc::_onRefresh(const CropImageRefreshEvent&, Emitter<BaseAIState> emitter) {
  emitter(cropState().clone());
}

void CropImageBloc::_clickUserGuide(const ClickUserGuidEvent&, Emitter<BaseAIState>) {
  CropImageState::addUserGuide(2);
  refresh();
}

void CropImageBloc::_selectTabEvent(const SelectTabEvent& event, Emitter<BaseAIState>) {
  cropState().currentState = event.tab;
  // While a generation runs the editor stays in view with its loading card, whichever tab is open.
  if (panel().isStateGenerating()) cropState().currentChooseItem.reset();
  refresh();
}

void CropImageBloc::_changeResultLayerOnMouseState(const ChangeResultLayerOnMouseStateEvent&, Emitter<BaseAIState>) {
  // Toggles between 0 and 1; any other value, such as 5, becomes 0.
  cropState().resultLayerOnMouseState = cropState().resultLayerOnMouseState == 0 ? 1 : 0;
  refresh();
}

QCoro::Task<void> CropImageBloc::preparedGenerate(bool again) {
  // Cleared on every run and set only on the refusal below, so showGenerateFailDialog skips its
  // dialog only after that toast.
  refusedWithToast_ = false;
  if (again) {
    // The copied folder of the previous run already holds its inputs and placement.
    cropState().currentChooseItem.reset();
    co_return;
  }
  if (!cropState().hasUsableConfig || !cropState().psConfig) {
    refusedWithToast_ = true;
    showToast(I18N::text(l10n::LangKey::tip_ai_create_fail));
    throw base::PlainTextError(QStringLiteral("the selection configuration has no usable size"));
  }
  // Once the bloc is gone, every later await ends the task silently instead of throwing, so no
  // failure dialog appears.
  const auto alive = guard();
  refresh();
  // The current state is emitted before this configured wait, and the geometry is read only after
  // the wait.
  co_await base::delay(options_.prepareWaitMs);
  if (!alive) co_return;

  // The geometry is read afresh after every wait: the user may still be dragging.
  std::optional<CropGeometry> geometry = geometryOf(*cropState().editData);
  // No geometry means no plan, and both lead to the throw below.
  const std::optional<CapturePlan> plan =
      geometry ? planCapture(geometry->outSize, geometry->cropRect.size()) : std::nullopt;
  if (!plan) throw base::PlainTextError(QStringLiteral("the editor has no frame to extend"));

  const Params params = cropState().params;
  // The editor shows the cut the selection script exported (the selection and its padding), so the
  // source's pixels per UI unit are the cut's, not the selection's.
  const std::optional<QRectF> cut = cutInDocument(*cropState().psConfig);
  const std::vector<double>& selection = cropState().psConfig->size;
  // When no cut is known, the selection's first two entries serve as the source's width and
  // height.
  const QRectF sourceRect = sourceCropRect(*geometry, cut ? cut->size() : QSizeF(selection[0], selection[1]));
  if (sourceRect.isEmpty()) throw base::PlainTextError(QStringLiteral("the frame covers none of the picture"));
  // Named before it is awaited: g++ 12 mishandles temporaries inside co_await, and the cut now suspends.
  auto cutting = Utils::downloadFormFileRect(params.output_folder + params.origin_file_name, sourceRect,
                                             params.output_folder + params.extend_ori_file_name);
  const bool cropped = co_await std::move(cutting);
  if (!alive) co_return;
  if (!cropped) throw base::PlainTextError(QStringLiteral("the source picture cannot be cropped"));

  // The mask is captured and written before the canvas. A failure of either stops the run before
  // the config changes.
  const std::optional<QSize> mask = co_await _capture(true, params.mask_file_name, *plan);
  if (!alive) co_return;
  if (!mask) throw base::PlainTextError(QStringLiteral("the mask capture failed"));
  const std::optional<QSize> canvas = co_await _capture(false, params.extend_file_name, *plan);
  if (!alive) co_return;
  if (!canvas) throw base::PlainTextError(QStringLiteral("the canvas capture failed"));

  // The frame may have moved during the captures, so the placement is written from the geometry as
  // it is now.
  geometry = geometryOf(*cropState().editData);
  if (!geometry) throw base::PlainTextError(QStringLiteral("the editor lost its frame while capturing"));
  PSConfig& config = *cropState().psConfig;
  config.zoom = plan->zoom;
  // size_ai becomes the captured canvas's pixel size, which initGenerateConfig later sends as the
  // request's w and h.
  config.size_ai = {static_cast<double>(canvas->width()), static_cast<double>(canvas->height())};
  writePlacement(config, *geometry);
  services_factory::of<PSClient>().saveConfig(params.output_folder + params.config_file_name, config.toJson());
}

// Returns the written frame's size. It returns none on a missing frame, a null image with a toast,
// a failed write with a log line, or a closed bloc.
QCoro::Task<std::optional<QSize>> CropImageBloc::_capture(bool isMask, QString fileName, CapturePlan plan) {
  const auto alive = guard();
  const Params params = cropState().params;
  // One moment's geometry for the drawing and the cut alike, however the frame moves meanwhile.
  const std::optional<CropGeometry> geometry = geometryOf(*cropState().editData);
  if (!geometry) co_return std::nullopt;
  // Tasks made before their co_await: g++ 12 destroys temporaries inside a co_await expression twice.
  auto capturing = options_.capturer(
      CaptureJob{*geometry, isMask, params.output_folder + params.origin_file_name, plan.ratio, plan.size});
  const std::optional<QImage> frame = co_await std::move(capturing);
  if (!alive) co_return std::nullopt;
  if (!frame || frame->isNull()) {
    showToast(kCaptureFailedToast);
    co_return std::nullopt;
  }
  const double ratio = plan.ratio;
  // Logs the frame's size next to the size the plan expects. For example, a 400×300 crop rect at
  // ratio 1.5 gives wr 600 and wh 450.
  LogX::d(QStringLiteral("截图尺寸 ratio:") + numberText(ratio) + QStringLiteral(" |  w:") +
          QString::number(frame->width()) + QStringLiteral(", h:") + QString::number(frame->height()) +
          QStringLiteral(" | wr:") + numberText(geometry->cropRect.width() * ratio) + QStringLiteral(", wh:") +
          numberText(geometry->cropRect.height() * ratio));
  const QString path = params.output_folder + fileName;
  auto writing = writeCaptureJpegInBackground(*frame, path);
  const bool written = co_await std::move(writing);
  if (!alive) co_return std::nullopt;
  if (!written) {
    LogX::e(QStringLiteral("截图无法写入：") + path);
    co_return std::nullopt;
  }
  co_return frame->size();
}

// Fills the request with the three files that preparedGenerate wrote and the shared prompts.
void CropImageBloc::initGenerateConfig(Json& request) {
  const Params& params = cropState().params;
  const std::string folder = params.output_folder.toStdString();
  request["img"] = folder + params.extend_ori_file_name.toStdString();
  request["img1"] = folder + params.extend_file_name.toStdString();
  request["img1_mask"] = folder + params.mask_file_name.toStdString();
  const ExtendImageManager& prompts = ExtendImageManager::instance();
  request["prompt"] = prompts.prompt.toStdString();
  request["negative_prompt"] = prompts.negativePrompt.toStdString();
  const std::vector<double> sizeAi = cropState().psConfig ? cropState().psConfig->size_ai : std::vector<double>{};
  // With no config, or a size_ai that isn't a pair, w and h are sent as 0.
  request["w"] = isSizePair(sizeAi) ? static_cast<int>(sizeAi[0]) : 0;
  request["h"] = isSizePair(sizeAi) ? static_cast<int>(sizeAi[1]) : 0;
}

void CropImageBloc::onGenerateSuc() {
  CropImageState& s = cropState();
  ps_link::GrpcWindowChannel::sendAliLog(QStringLiteral("generate"),
                                         QStringLiteral("success msg-") + AIOperateKeyExtension::name(s.params.type));
  ImageListItem record{s.params.pid, s.params, false, s.psConfig.value_or(PSConfig{})};
  ExtendImageManager& history = ExtendImageManager::instance();
  // The history insert runs in the background and is not awaited. The window then switches to tab
  // 1 and shows the history's first entry, if there is one.
  base::launch(inBackground(history.insertHistory(record)), QStringLiteral("keep the extension result"));
  s.currentState = 1;
  if (!history.isEmpty()) s.currentChooseItem = history.data.list.first();
  refresh();
}

void CropImageBloc::showGenerateFailDialog() {
  // std::exchange also clears the flag, so only the failure right after a refused start skips the
  // dialog.
  if (std::exchange(refusedWithToast_, false)) return;
  CropImageBlocBase::showGenerateFailDialog();
}

QCoro::Task<void> CropImageBloc::insertHistoryToPS() {
  // The chosen item is copied before the await, so a later change of choice doesn't change what
  // gets pushed.
  const std::optional<ImageListItem> item = cropState().currentChooseItem;
  if (!item) co_return;
  const auto alive = guard();
  PSCmdEntity command(EnumPSCmd::pushImage, item->params);
  const std::optional<PSCmdResponseEntity> answer = co_await services_factory::of<PSClient>().doCommand(command);
  if (!alive || !answer) co_return;
  // Only code 1 counts as success; then the window is minimised if it has a controller.
  if (answer->code == 1) {
    sendOwnUsageLog(QStringLiteral("insert"), QStringLiteral("success"));
    if (cropState().windowController) cropState().windowController->minimize();
  } else {
    sendOwnUsageLog(QStringLiteral("insert"), QStringLiteral("fail-msg-") + answer->msg);
  }
}

QCoro::Task<void> CropImageBloc::deleteImg(ImageListItem item) {
  const auto alive = guard();
  // Checked before the delete, because the deleted item can no longer be matched by pid
  // afterwards.
  const bool wasShown = cropState().currentChooseItem && cropState().currentChooseItem->pid == item.pid;
  ExtendImageManager& history = ExtendImageManager::instance();
  co_await history.deleteHistoryItem(item);
  if (!alive) co_return;
  // An emptied history sends the view back to tab 0. Otherwise the view changes only when the
  // shown item was deleted, and the first remaining entry takes its place. Deleting an item that
  // isn't shown emits nothing.
  if (history.isEmpty()) {
    cropState().currentState = 0;
    cropState().currentChooseItem.reset();
    refresh();
  } else if (wasShown) {
    cropState().currentChooseItem = history.data.list.first();
    refresh();
  }
}

QString CropImageBloc::proposedFileName(const QString& source) {
  const QString suffix = QFileInfo(source).suffix();
  // bounded(2^30 − 1) yields 0 to 2^30 − 2, so the number runs from 1 to 2^30 − 1. A source
  // "out/x.png" might give the prefix, then 52817, then ".png". A source with no suffix gets no
  // dot.
  const quint32 number = 1 + QRandomGenerator::global()->bounded((1u << 30) - 1);
  return QStringLiteral("lumetra_") + QString::number(number) + (suffix.isEmpty() ? QString() : "." + suffix);
}

QCoro::Task<std::optional<QString>> CropImageBloc::systemSavePicker(QString proposedName) {
  return FilePickerUtils::saveAs(std::move(proposedName));
}

QCoro::Task<void> CropImageBloc::_download(const DownloadPicEvent& event, Emitter<BaseAIState> emitter) {
  const QString source = event.item.aiImg();
  // The picker is given a random proposed name. A cancel or an empty path only shows the cancel
  // toast and logs a failure.
  const std::optional<QString> target = co_await options_.picker(proposedFileName(source));
  if (emitter.isDone()) co_return;
  if (!target || target->isEmpty()) {
    showToast(I18N::text(l10n::LangKey::save_pic_cancel));
    ps_link::GrpcWindowChannel::sendAliLog(QStringLiteral("save_pic"), QStringLiteral("fail"));
    co_return;
  }
  // The copy comes first: "success" is only said of a file that is really there.
  QFile from(source);
  QSaveFile to(*target);
  // Each step must succeed in order, and a short write counts as failure. QSaveFile replaces the
  // target only on commit, so a failed copy leaves any existing file as it was.
  const bool copied = from.open(QIODevice::ReadOnly) && to.open(QIODevice::WriteOnly) &&
                      to.write(from.readAll()) == from.size() && to.commit();
  if (!copied) {
    LogX::e(QStringLiteral("save: ") + source + QStringLiteral(" -> ") + *target + QStringLiteral(" failed"));
    ps_link::GrpcWindowChannel::sendAliLog(QStringLiteral("save_pic"), QStringLiteral("fail"));
    showToast(I18N::text(l10n::LangKey::save_pic_fail));
    co_return;
  }
  ps_link::GrpcWindowChannel::sendAliLog(QStringLiteral("save_pic"), QStringLiteral("success"));
  showToast(I18N::text(l10n::LangKey::save_pic_succ));
}

}  // namespace crop_image
