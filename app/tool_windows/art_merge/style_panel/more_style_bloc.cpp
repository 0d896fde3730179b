/*
 * Handles the style panel's events. _init loads the categories from the main window, then the
 * first styles from the art-style manager, then the current engine's config, and emits the first
 * INITED state. Every later handler edits the shared state in place and ends in refresh(), which
 * queues a refresh event whose handler emits a clone. The slider, typed text and step buttons all
 * change strengths through store, which writes the engine's advance entry when there is one and
 * always writes the manager's weight or threshold. finish then tells the main window that the
 * advanced settings changed.
 */
#include "app/tool_windows/art_merge/style_panel/more_style_bloc.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "app/ai_engine/ai_engine_manager.h"
#include "app/ai_engine/ai_factory.h"
#include "app/event/global_events.h"
#include "app/grpc/grpc_window_channel.h"
#include "app/manager/ali_log.h"
#include "app/multi_window/multi_window_tools.h"
#include "app/multi_window/window_controller.h"
#include "app/multi_window/window_methods.h"
#include "app/ps/ps_client.h"
#include "app/widgets/ui_services/uix.h"
#include "foundation/base/json.h"
#include "foundation/log_wrapper/log_x.h"
#include "foundation/services_wrapper/services_factory.h"

namespace art_merge {
namespace {

using bramble::Emitter;

// Exception text is read as UTF-8 for the log lines below.
QString moreStyleErrorText(const std::exception& error) { return QString::fromUtf8(error.what()); }

// Whole numbers cut toward zero; bounded so that a wild value cannot overflow.
std::int64_t wholeStrength(double value) {
  constexpr double kLimit = 1e15;
  // NaN and infinities become 0. The clamp keeps the cast inside the int64 range: 1e300 becomes
  // 1e15 before truncation, 200.9 becomes 200, and -3.7 becomes -3.
  if (!std::isfinite(value)) return 0;
  return static_cast<std::int64_t>(std::trunc(std::clamp(value, -kLimit, kLimit)));
}

// Written with one decimal and read back, so that 1.0 + 0.1 is exactly 1.1.
double oneDecimal(double value) { return QString::number(value, 'f', 1).toDouble(); }

}  // namespace

// Binds each bloc event to its handler. The registerEvent hooks react to app-wide events (the
// sheet request, a panel refresh, the initial picture) rather than bloc events, and call plain
// methods that change the state directly and then queue a refresh.
MoreStyleBloc::MoreStyleBloc(const router_wrapper::RouteSettings& settings)
    : IBloc(bramble::makeState<MoreStyleState>(settings)) {
  on<MoreStyleInitEvent>(&MoreStyleBloc::_init);
  on<MoreStyleRefreshEvent>(&MoreStyleBloc::_onRefresh);
  on<ChangePanelEvent>(&MoreStyleBloc::_changePanel);
  on<CustomStylePicEvent>(&MoreStyleBloc::_customStylePic);
  on<SliderEvent>(&MoreStyleBloc::_sliderChange);
  on<InputChangedEvent>(&MoreStyleBloc::_inputChange);
  on<UpDownButtonEvent>(&MoreStyleBloc::_upDownChange);
  on<SelectModelTypeEvent>(&MoreStyleBloc::_selectModelType);
  registerEvent<MoreStyleDialog>([this](const MoreStyleDialog&) { _showModal(); });
  registerEvent<RefreshPanelEvent>([this](const RefreshPanelEvent&) { refresh(); });
  registerEvent<SetInitPic>([this](const SetInitPic& event) { _setInitPic(event.url, event.picItem); });
}

MoreStyleBloc::~MoreStyleBloc() = default;

// With step 1 both bounds are cut to whole numbers, so rangeText(1, 255, 1) shows 1~255. Any other
// step keeps dartNumText's decimal form of the bounds.
QString MoreStyleBloc::rangeText(double min, double max, double step) {
  const bool whole = step == 1;
  const auto text = [whole](double value) {
    return whole ? base::dartNumText(wholeStrength(value)) : base::dartNumText(value);
  };
  return QStringLiteral("请输入") + text(min) + QStringLiteral("~") + text(max) + QStringLiteral("范围的数");
}

// Detail strength is shown whole, so 200.7 shows as 200; style strength keeps its decimals.
QString MoreStyleBloc::strengthText(AdvancedInputType type, double value) {
  return type == AdvancedInputType::detail_strength ? base::dartNumText(wholeStrength(value))
                                                    : base::dartNumText(value);
}

// A failure to reach the main window is logged and swallowed, so the edit still completes locally.
void MoreStyleBloc::sendAdvancedChanged() {
  try {
    multi_window::MultiWindowTools::sendEventToMain(QString::fromLatin1(multi_window::kAdvancedChanged));
  } catch (const std::exception& error) {
    LogX::w(QStringLiteral("advanced_changed not sent: ") + moreStyleErrorText(error));
  }
}

// The steps run in order because each one feeds the next: the categories decide which styles the
// manager loads, and the engine entry decides whose config is read. A failure at any step is
// logged and leaves that part empty instead of stopping the load.
QCoro::Task<void> MoreStyleBloc::_init(const MoreStyleInitEvent&, Emitter<MoreStyleState> emitter) {
  std::vector<MixType> categories;
  try {
    auto asking = ps_link::GrpcWindowChannel::getMixStyleList();
    categories = co_await std::move(asking);
  } catch (const std::exception& error) {
    // A main window that cannot answer leaves the panel without styles; the rest still loads.
    LogX::w(QStringLiteral("风格分类获取失败：") + moreStyleErrorText(error));
  }
  // The bloc may have closed during the await; if so, no state is touched.
  if (emitter.isDone()) co_return;
  state()->tagList = categories;

  StyleList styles;
  try {
    auto loading = ArtStyleManager::instance().initPanelList(categories);
    styles = co_await std::move(loading);
  } catch (const std::exception& error) {
    LogX::w(QStringLiteral("风格列表获取失败：") + moreStyleErrorText(error));
  }
  if (emitter.isDone()) co_return;
  // A null style list leaves the state's current list as it was.
  if (styles) state()->picList = std::move(styles);

  std::optional<ai_engine::AIEngineItemEntity> entry;
  try {
    auto reading = ai_engine::AIEngineManager::instance().getCurrent();
    entry = co_await std::move(reading);
  } catch (const std::exception& error) {
    LogX::w(QStringLiteral("当前引擎读取失败：") + moreStyleErrorText(error));
  }
  if (emitter.isDone()) co_return;
  if (!entry) {
    // Without an engine the strips still show; the strengths have no stored values to start from.
    refresh();
    co_return;
  }

  // obtainEngine is given its own copy of the entry.
  std::shared_ptr<ai_engine::AbsAIEngine> engine =
      ai_engine::AIFactory::obtainEngine(std::make_shared<ai_engine::AIEngineItemEntity>(*entry));
  ai_engine::AbsAIEngine::Config cfg;
  try {
    // Connecting comes before loading the config. If connecting throws, loadConfig is skipped and
    // cfg stays null.
    auto connecting = engine->tryConnect();
    co_await std::move(connecting);
    if (emitter.isDone()) co_return;
    auto loading = engine->loadConfig();
    cfg = co_await std::move(loading);
  } catch (const std::exception& error) {
    LogX::w(QStringLiteral("引擎配置读取失败：") + moreStyleErrorText(error));
  }
  if (emitter.isDone()) co_return;
  // Fallback order: the freshly loaded config, then the engine's own config, then the defaults.
  // Past this point cfg is never null.
  if (!cfg) cfg = engine->getConfig();
  if (!cfg) cfg = std::make_shared<ai_engine::StableDiffusionGlobalCfg>(ai_engine::StableDiffusionGlobalCfg::defCfg());

  MoreStyleState& s = *state();
  s.aiEngine = engine;
  s.globalCfg = cfg;
  // Advance settings are keyed by the current operation's name. A missing entry is filled with
  // defaults, so the operation always has settings to edit.
  const QString word = aiOperateKeyName(s.curOperate);
  LogX::d(QStringLiteral("风格融合高级配置 ") + word);
  if (!cfg->advance(word)) cfg->setAdvance(word, ai_engine::StableDiffusionAdvanceCfg::defCfg());
  // The style field starts from the chosen style's weight. The detail field starts from the stored
  // detail strength, or from 200 when there is no entry.
  s.styleStrengthEditCtrl->setText(base::dartNumText(styleWeightOf(s.moreStyleItem)));
  const ai_engine::StableDiffusionAdvanceCfg* stored = s.entry();
  s.detailStrengthEditCtrl->setText(stored ? base::dartNumText(stored->detail_strength) : QStringLiteral("200"));
  s.viewStat = bramble::ViewStat::INITED;
  // Only this path sets INITED. The no-engine path above emits through refresh without setting it.
  emitter(s.clone());
}

// Each refresh emits a clone, so listeners get a new state object while the bloc keeps editing its
// own.
void MoreStyleBloc::_onRefresh(const MoreStyleRefreshEvent&, Emitter<MoreStyleState> emitter) {
  emitter(state()->clone());
}

// Runs for SetInitPic. It picks the style and copies the style's weight into both the style field
// and the manager.
void MoreStyleBloc::_setInitPic(const QString& url, const PicItem& item) {
  MoreStyleState& s = *state();
  s.currentChooseImagePath = url;
  s.moreStyleItem = item;
  const double weight = styleWeightOf(item);
  s.styleStrengthEditCtrl->setText(base::dartNumText(weight));
  ArtStyleManager::instance().weight = weight;
  refresh();
}

// The flag is set before the opener runs, so the sheet and the panel's redraw see the dialog as
// up; closeModal clears it.
void MoreStyleBloc::_showModal() {
  state()->dialogUp = true;
  if (sheetOpener_) sheetOpener_(*this);
  refresh();
}

void MoreStyleBloc::closeModal() {
  state()->dialogUp = false;
  refresh();
}

// The tab index is forwarded app-wide only when it actually changes; the refresh runs either way.
void MoreStyleBloc::_changePanel(const ChangePanelEvent& event, Emitter<MoreStyleState>) {
  if (event.currentState != state()->currentState) {
    state()->currentState = event.currentState;
    ChangeIndexCurrentTabState tab;
    tab.index = event.currentState;
    event_wrapper::sendEvent(tab);
  }
  refresh();
}

void MoreStyleBloc::_customStylePic(const CustomStylePicEvent&, Emitter<MoreStyleState>) { refresh(); }

// The model goes to the state, for the dialog's tiles, and to the manager.
void MoreStyleBloc::_selectModelType(const SelectModelTypeEvent& event, Emitter<MoreStyleState>) {
  state()->selectModelType = event.model;
  ArtStyleManager::instance().model = event.model;
  refresh();
}

// Detail strength is stored whole, so 180.6 becomes 180 in both the entry and the manager's
// threshold. Style strength is stored as given.
void MoreStyleBloc::store(AdvancedInputType type, double value) {
  ai_engine::StableDiffusionAdvanceCfg* stored = state()->entry();
  ArtStyleManager& manager = ArtStyleManager::instance();
  if (type == AdvancedInputType::style_strength) {
    if (stored) stored->style_strength = value;
    manager.weight = value;
  } else {
    const std::int64_t whole = wholeStrength(value);
    if (stored) stored->detail_strength = whole;
    manager.threshold = static_cast<int>(whole);
  }
}

void MoreStyleBloc::finish() {
  refresh();
  sendAdvancedChanged();
}

// Steps from the stored value, not from the field text. It returns without a change when the value
// is already at the bound in the step's direction.
void MoreStyleBloc::_upDownChange(const UpDownButtonEvent& event, Emitter<MoreStyleState>) {
  const ai_engine::StableDiffusionAdvanceCfg* stored = state()->entry();
  // The buttons step from the stored value; without settings there is nothing to step from.
  if (!stored) return;
  const bool style = event.type == AdvancedInputType::style_strength;
  const double current = style ? stored->style_strength : static_cast<double>(stored->detail_strength);
  double next = 0;
  if (event.isUp) {
    if (current >= event.max) return;
    next = current + event.step;
  } else {
    if (current <= event.min) return;
    next = current - event.step;
  }
  if (style) {
    // Only style strength is rounded here; store truncates detail strength to a whole number.
    next = oneDecimal(next);
    store(event.type, next);
    state()->styleStrengthEditCtrl->setText(strengthText(event.type, next));
  } else {
    store(event.type, next);
    state()->detailStrengthEditCtrl->setText(strengthText(event.type, next));
  }
  finish();
}

// An empty field reads as 0.1, and text that is not a finite number is ignored. An out-of-range
// value shows the range toast and is pinned to the nearer bound, so 300 with a max of 255 stores
// 255.
void MoreStyleBloc::_inputChange(const InputChangedEvent& event, Emitter<MoreStyleState>) {
  QString text = event.text.trimmed();
  if (text.isEmpty()) text = QStringLiteral("0.1");
  bool ok = false;
  double value = text.toDouble(&ok);
  if (!ok || !std::isfinite(value)) return;
  if (value < event.min) {
    UIX::of().showToast(rangeText(event.min, event.max, event.step));
    value = event.min;
  }
  if (value > event.max) {
    UIX::of().showToast(rangeText(event.min, event.max, event.step));
    value = event.max;
  }
  store(event.type, value);
  // Only the detail field is rewritten, because store truncated its value (12.7 shows as 12); the
  // style field keeps the text as typed.
  if (event.type == AdvancedInputType::detail_strength) {
    state()->detailStrengthEditCtrl->setText(strengthText(event.type, value));
    state()->detailStrengthEditCtrl->moveCursorToEnd();
  }
  finish();
}

// Stores the slider's value, mirrors it into the matching field, then tells the main window.
void MoreStyleBloc::_sliderChange(const SliderEvent& event, Emitter<MoreStyleState>) {
  store(event.type, event.value);
  const auto& field = event.type == AdvancedInputType::style_strength ? state()->styleStrengthEditCtrl
                                                                      : state()->detailStrengthEditCtrl;
  field->setText(strengthText(event.type, event.value));
  finish();
}

// guard() is taken before the await, so the result is dropped if the bloc is gone by then. With no
// chosen record, the command carries empty params.
QCoro::Task<void> MoreStyleBloc::onDoInsertPsEvent(std::shared_ptr<multi_window::WindowController> windowController) {
  const auto alive = guard();
  const std::optional<ImageListItem> chosen = ArtStyleManager::instance().currentHistoryItem;
  PSCmdEntity command(EnumPSCmd::pushImage, chosen ? chosen->params : Params());
  std::optional<PSCmdResponseEntity> answer;
  try {
    auto running = services_factory::of<PSClient>().doCommand(command);
    answer = co_await std::move(running);
  } catch (const std::exception& error) {
    LogX::w(QStringLiteral("插入图层失败：") + moreStyleErrorText(error));
  }
  if (!alive) co_return;
  // Code 1 counts as success: it is logged and the window is minimised. Any other answer logs its
  // message. A thrown command sends nothing to the log service. The panel is refreshed in every
  // case.
  if (answer && answer->code == 1) {
    services_factory::of<AliLog>().Send(QStringLiteral("insert"), QStringLiteral("success"));
    if (windowController) windowController->minimize();
  } else if (answer) {
    services_factory::of<AliLog>().Send(QStringLiteral("insert"), QStringLiteral("fail-msg-") + answer->msg);
  }
  event_wrapper::sendEvent(RefreshPanelEvent{});
  refresh();
}

}  // namespace art_merge
