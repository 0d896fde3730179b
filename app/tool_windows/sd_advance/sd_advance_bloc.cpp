/*
 * Drives the Stable Diffusion advanced settings window. Each view event maps to a handler
 * registered in the constructor, and each handler edits the current operation's record in place,
 * inside the engine's config that all state clones share, then refreshes so the view renders
 * again. Initialisation flushes the previous engine and loads the current one, creating a trial
 * engine if none exists; initSerial_ ensures only the latest run installs its result. Edits are
 * refused until the state is INITED with a record. A model switch reaches the engine at once and
 * is rolled back on failure, while the file is written only by the save event or before a reload.
 */
#include "app/tool_windows/sd_advance/sd_advance_bloc.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include <QCoroSignal>

#include "app/ai_engine/ai_engine_manager.h"
#include "app/ai_engine/ai_factory.h"
#include "app/grpc/grpc_window_channel.h"
#include "app/l10n/i18n.h"
#include "app/multi_window/multi_window_tools.h"
#include "app/multi_window/window_methods.h"
#include "app/widgets/ui_services/loading_manager.h"
#include "app/widgets/ui_services/uix.h"
#include "foundation/base/async.h"
#include "foundation/base/json.h"
#include "foundation/log_wrapper/log_x.h"

namespace sd_advance {
namespace {

using base::dartNumText;
using bramble::Emitter;

QString sdAdvanceErrorText(const std::exception& error) { return QString::fromUtf8(error.what()); }

// Whole numbers cut toward zero; bounded so that a wild value from an event cannot overflow.
std::int64_t wholeOf(double value) {
  // The clamp keeps the value well inside int64's range so the cast is defined, and NaN or
  // infinities give 0 before it; e.g. 7.9 gives 7, -2.5 gives -2, 1e20 gives 1e15.
  constexpr double kLimit = 1e15;
  if (!std::isfinite(value)) return 0;
  return static_cast<std::int64_t>(std::trunc(std::clamp(value, -kLimit, kLimit)));
}

// Written with two decimals and read back, so that 0.35 + 0.01 is exactly 0.36.
double twoDecimals(double value) { return QString::number(value, 'f', 2).toDouble(); }

// Only the picture difference holds a fraction; steps and strength are cut to whole numbers and
// shown without decimals.
bool isWholeType(AdvancedInputType type) { return type != AdvancedInputType::pic_diff; }

}  // namespace

void SaveWaiter::finish() {
  // A second call emits nothing, so finished fires at most once and the awaiting coroutine resumes
  // once.
  if (done_) return;
  done_ = true;
  emit finished();
}

SdAdvanceBloc::SdAdvanceBloc(router_wrapper::RouteSettings settings)
    : ToolWindowBloc(bramble::makeState<SdAdvanceState>(settings)) {
  on<SdAdvanceInitEvent>(&SdAdvanceBloc::_init);
  on<SdAdvanceRefreshEvent>(&SdAdvanceBloc::_onRefresh);
  on<SdAdvanceSaveEvent>(&SdAdvanceBloc::_onSave);
  on<ModelOptionEvent>(&SdAdvanceBloc::_setModel);
  on<SamplingEvent>(&SdAdvanceBloc::_setSampling);
  on<SliderEvent>(&SdAdvanceBloc::_sliderChange);
  on<UpDownButtonEvent>(&SdAdvanceBloc::_upDownChange);
  on<InputChangedEvent>(&SdAdvanceBloc::_inputChange);
}

void SdAdvanceBloc::refresh() { add(SdAdvanceRefreshEvent{}); }

QCoro::Task<void> SdAdvanceBloc::saveAndWait() {
  // The coroutine owns the waiter; the ticket captures only a QPointer, so a ticket released after
  // the coroutine has gone finds nothing to finish.
  auto waiter = std::make_shared<SaveWaiter>();
  SdAdvanceSaveEvent event;
  // The callback runs when the last copy of the event is destroyed, and it only queues finish() on
  // qApp, so the signal fires on a later loop turn.
  event.ticket = std::make_shared<SaveTicket>([target = QPointer<SaveWaiter>(waiter.get())] {
    QMetaObject::invokeMethod(
        qApp,
        [target] {
          if (target) target->finish();
        },
        Qt::QueuedConnection);
  });
  add(std::move(event));
  // Skips the wait if finish already ran, since a finished signal emitted before the co_await
  // would be missed and the wait would never resume.
  if (!waiter->isDone()) co_await qCoro(waiter.get(), &SaveWaiter::finished);
}

void SdAdvanceBloc::sendAdvancedChanged() {
  try {
    // Exceptions are logged rather than passed on, so an edit handler never aborts because the
    // main window cannot be reached.
    multi_window::MultiWindowTools::sendEventToMain(QString::fromLatin1(multi_window::kAdvancedChanged));
  } catch (const std::exception& error) {
    LogX::w(QStringLiteral("advanced_changed not sent: ") + sdAdvanceErrorText(error));
  }
}

QString SdAdvanceBloc::rangeText(double min, double max, bool integer) {
  // With integer set, each bound goes through wholeOf first; e.g. 1.0 and 150.0 are written as 1
  // and 150.
  const auto text = [integer](double value) { return integer ? dartNumText(wholeOf(value)) : dartNumText(value); };
  return QStringLiteral("请输入") + text(min) + QStringLiteral("~") + text(max) + QStringLiteral("范围的数");
}

QString SdAdvanceBloc::numberText(AdvancedInputType type, double value) {
  return isWholeType(type) ? dartNumText(wholeOf(value)) : dartNumText(value);
}

void SdAdvanceBloc::_onRefresh(const SdAdvanceRefreshEvent&, Emitter<SdAdvanceState> emitter) {
  // Clones share the record and controllers, so this emit only makes the view render values
  // already changed in place.
  emitter(state()->clone());
}

QCoro::Task<void> SdAdvanceBloc::_init(const SdAdvanceInitEvent&, Emitter<SdAdvanceState> emitter) {
  // Each run takes a new serial; once a later run has bumped it, this run stops before installing
  // its engine.
  const std::uint64_t serial = ++initSerial_;
  try {
    // The page shows its loading view until the engine is installed, and takes no edits meanwhile: they
    // would go into the record about to be replaced, after its last flush.
    if (state()->viewStat != bramble::ViewStat::LOADING) {
      const std::shared_ptr<SdAdvanceState> loading = state()->clone();
      loading->viewStat = bramble::ViewStat::LOADING;
      // Emitted as a clone so listeners receive a new state object rather than the one they
      // already hold.
      emitter(loading);
    }
    // The engine about to be replaced may hold edits not yet written; the new engine reads the file,
    // so they go there first.
    if (const std::shared_ptr<ai_engine::AbsAIEngine> previous = state()->aiEngine) {
      // The manager is read only after this flush completes, so the config the new engine loads
      // already holds these edits.
      auto flushing = previous->flushConfig();
      co_await std::move(flushing);
      // isDone means the bloc closed meanwhile; the same check follows every await below, and
      // nothing else is touched after it.
      if (emitter.isDone()) co_return;
    }

    auto& manager = ai_engine::AIEngineManager::instance();
    auto reading = manager.getCurrent();
    std::optional<ai_engine::AIEngineItemEntity> entry = co_await std::move(reading);
    if (emitter.isDone()) co_return;
    // With no current engine, a trial engine is created and the manager is read once more; if it
    // is still empty, the window stays in its loading view.
    if (!entry) {
      auto creating = manager.createTrialEngine();
      co_await std::move(creating);
      if (emitter.isDone()) co_return;
      auto again = manager.getCurrent();
      entry = co_await std::move(again);
      if (emitter.isDone()) co_return;
    }
    if (!entry) {
      LogX::w(QStringLiteral("高级配置：没有可用的引擎"));
      co_return;
    }

    // The entry is copied into a new shared object that is handed to the factory.
    std::shared_ptr<ai_engine::AbsAIEngine> engine =
        ai_engine::AIFactory::obtainEngine(std::make_shared<ai_engine::AIEngineItemEntity>(*entry));
    auto connecting = engine->tryConnect();
    co_await std::move(connecting);
    if (emitter.isDone()) co_return;
    const ai_engine::AbsAIEngine::Config cfg = engine->getConfig();

    auto asking = tool_frame::dragResizeEnabled();
    const bool dragResize = co_await std::move(asking);
    if (emitter.isDone()) co_return;

    auto modelAsking = engine->getCurModel();
    const ai_engine::AIResult<QString> current = co_await std::move(modelAsking);
    // The serial is checked after the last await and before any state is written: a newer _init
    // started during any wait owns the window instead.
    if (emitter.isDone() || serial != initSerial_) co_return;

    SdAdvanceState& s = *state();
    const QString word = aiOperateKeyName(s.curOperate);
    // cfg is the engine's own config, so setAdvance changes the engine's record; the entry from
    // the default global config is preferred, then the bare advance default.
    if (!cfg->advance(word)) {
      // A file without this operation's entry gets the engine's default one, so the window can edit it.
      const ai_engine::StableDiffusionGlobalCfg defaults = ai_engine::StableDiffusionGlobalCfg::defCfg();
      const ai_engine::StableDiffusionAdvanceCfg* fallback = defaults.advance(word);
      cfg->setAdvance(word, fallback ? *fallback : ai_engine::StableDiffusionAdvanceCfg::defCfg());
    }
    ai_engine::StableDiffusionAdvanceCfg& record = *cfg->advance(word);
    // The model the engine reports wins; without one, the record takes the first name of the model
    // list, or the literal NULL when the list is empty.
    if (current.isSuccess() && current.data) {
      record.model = *current.data;
    } else {
      const auto& models = cfg->stable_diffusion.modelList;
      record.model = models.empty() ? QStringLiteral("NULL") : models.front().model_name;
    }

    s.aiEngine = engine;
    s.globalCfg = cfg;
    s.isDragResizeEnabled = dragResize;
    // The controllers receive the record's values before viewStat becomes INITED, so the first
    // render after this emit already shows them.
    s.randomSeedCtrl->setText(dartNumText(record.random_seed));
    s.samplingStepEditCtrl->setText(dartNumText(record.sampling_step));
    s.textStrengthEditCtrl->setText(dartNumText(record.text_strength));
    s.picDiffEditCtrl->setText(dartNumText(record.pic_diff));
    s.viewStat = bramble::ViewStat::INITED;
    emitter(s.clone());
  } catch (const std::exception& error) {
    LogX::e(QStringLiteral("高级配置初始化异常：") + sdAdvanceErrorText(error));
    // A reload that fails leaves the engine the window had, to be edited again.
    if (!emitter.isDone() && serial == initSerial_ && state()->aiEngine) {
      const std::shared_ptr<SdAdvanceState> back = state()->clone();
      back->viewStat = bramble::ViewStat::INITED;
      emitter(back);
    }
  }
}

// The emitter is unused because saving changes nothing the view shows; flush errors are logged,
// and the handler still ends, releasing the ticket that saveAndWait waits on.
QCoro::Task<void> SdAdvanceBloc::_onSave(const SdAdvanceSaveEvent&, Emitter<SdAdvanceState>) {
  const std::shared_ptr<ai_engine::AbsAIEngine> engine = state()->aiEngine;
  if (!engine) co_return;
  try {
    auto flushing = engine->flushConfig();
    co_await std::move(flushing);
  } catch (const std::exception& error) {
    LogX::e(QStringLiteral("高级配置保存异常 ") + sdAdvanceErrorText(error));
  }
}

QCoro::Task<void> SdAdvanceBloc::_setModel(const ModelOptionEvent& event, Emitter<SdAdvanceState> emitter) {
  const ai_engine::AbsAIEngine::Config cfg = state()->globalCfg;
  const std::shared_ptr<ai_engine::AbsAIEngine> engine = state()->aiEngine;
  const AIOperateKey operation = state()->curOperate;
  const QString word = aiOperateKeyName(operation);
  // Nothing happens when the window is not editable, has no engine or record, or the name is the
  // model already set.
  if (!isEditable() || !cfg || !engine || !cfg->advance(word)) co_return;
  const QString old = cfg->advance(word)->model;
  if (old == event.name) co_return;

  bool generating = false;
  try {
    // A switch while the main app is generating is refused with a toast; a query that throws is
    // treated as not generating.
    auto asking = ps_link::GrpcWindowChannel::checkAIIsGenerating();
    generating = co_await std::move(asking);
  } catch (const std::exception& error) {
    // An answer that cannot be read counts as no answer.
    LogX::w(QStringLiteral("生成状态查询失败：") + sdAdvanceErrorText(error));
  }
  if (emitter.isDone()) co_return;
  if (generating) {
    UIX::of().showCenterToast(kGeneratingToast);
    co_return;
  }

  // The name goes into the record before the switch, because setModelOption receives only the
  // operation.
  LoadingManager::instance().showLoading();
  // The record is looked up again after each wait: an initialisation may have added entries meanwhile.
  if (auto* record = cfg->advance(word)) record->model = event.name;
  ai_engine::AIResult<> result;
  try {
    auto switching = engine->setModelOption(operation);
    result = co_await std::move(switching);
  } catch (const std::exception& error) {
    LogX::e(QStringLiteral("模型切换异常：") + sdAdvanceErrorText(error));
  }
  if (emitter.isDone()) co_return;
  LoadingManager::instance().hideLoading();

  // On failure the record gets its old name back; the main window hears about the change only on
  // success.
  if (result.isSuccess()) {
    sendAdvancedChanged();
  } else if (auto* record = cfg->advance(word)) {
    record->model = old;
  }
  UIX::of().showCenterToast(
      I18N::text(result.isSuccess() ? l10n::LangKey::model_change_suc : l10n::LangKey::model_change_fail));
  // Queues a refresh event so the view renders the record as it now stands.
  refresh();
}

void SdAdvanceBloc::_setSampling(const SamplingEvent& event, Emitter<SdAdvanceState>) {
  // A changed sampler is written into the record in place, then the main window is told and the
  // view refreshed; an unchanged name does nothing.
  ai_engine::StableDiffusionAdvanceCfg* record = isEditable() ? state()->record() : nullptr;
  if (!record || record->sampling == event.name) return;
  record->sampling = event.name;
  sendAdvancedChanged();
  refresh();
}

// A LOADING state from a running _init blocks edits, even though the old record is still
// reachable.
bool SdAdvanceBloc::isEditable() const { return state()->viewStat == bramble::ViewStat::INITED && state()->record(); }

void SdAdvanceBloc::store(AdvancedInputType type, double value) {
  ai_engine::StableDiffusionAdvanceCfg* record = state()->record();
  if (!record) return;
  switch (type) {
    case AdvancedInputType::sampling_step:
      // Steps and strength are whole numbers; e.g. a slider value of 42.7 is stored as 42.
      record->sampling_step = wholeOf(value);
      break;
    case AdvancedInputType::text_strength:
      record->text_strength = wholeOf(value);
      break;
    case AdvancedInputType::pic_diff:
      record->pic_diff = value;
      break;
  }
}

void SdAdvanceBloc::_sliderChange(const SliderEvent& event, Emitter<SdAdvanceState>) {
  if (!isEditable()) return;
  store(event.type, event.value);
  // The field is rewritten from the stored value rather than the event's, so it shows the number
  // after cutting.
  state()->controllerOf(event.type)->setText(numberText(event.type, state()->valueOf(event.type)));
  refresh();
  sendAdvancedChanged();
}

void SdAdvanceBloc::_upDownChange(const UpDownButtonEvent& event, Emitter<SdAdvanceState>) {
  if (!isEditable()) return;
  const double cur = state()->valueOf(event.type);
  double next = 0;
  if (event.isUp) {
    // Only a value already at or past the bound stops the step; e.g. steps at 149 go up to 150,
    // and from 150 nothing more happens.
    if (cur >= event.max) return;
    next = cur + event.step;
  } else {
    if (cur <= event.min) return;
    next = cur - event.step;
  }
  // Fractions are rounded to two decimals, so 0.50 down stores 0.49 rather than a value just below
  // it.
  store(event.type, isWholeType(event.type) ? next : twoDecimals(next));
  state()->controllerOf(event.type)->setText(numberText(event.type, state()->valueOf(event.type)));
  refresh();
  sendAdvancedChanged();
}

void SdAdvanceBloc::_inputChange(const InputChangedEvent& event, Emitter<SdAdvanceState>) {
  if (!isEditable()) return;
  // A step of 1 marks an integer input for the range message; the view sends each input's bounds
  // and step from boundsOf.
  const bool integer = event.step == 1;
  const QString text = event.text.trimmed();
  // An empty field counts as 0, which is below each minimum the view sends, so it is stored as the
  // minimum and a toast is shown.
  double value = 0;
  if (!text.isEmpty()) {
    bool ok = false;
    value = text.toDouble(&ok);
    // A lone point or a sign is no number yet: nothing is stored until the text reads as one.
    if (!ok || !std::isfinite(value)) return;
  }
  // Out-of-range values are clamped with a toast naming the range; e.g. typing 200 for steps
  // stores 150.
  if (value < event.min) {
    UIX::of().showToast(rangeText(event.min, event.max, integer));
    value = event.min;
  }
  if (value > event.max) {
    UIX::of().showToast(rangeText(event.min, event.max, integer));
    value = event.max;
  }
  // The field keeps what the user typed, also when the stored value was corrected.
  store(event.type, value);
  refresh();
  sendAdvancedChanged();
}

void SdAdvanceBloc::handleOwnWindowEvent(const multi_window::OnMultiWindowEvent& event) {
  // An advanced_changed message reaching this window reloads the engine through the same init path
  // as the first load.
  if (event.method == QLatin1String(multi_window::kAdvancedChanged)) add(SdAdvanceInitEvent{});
}

}  // namespace sd_advance
