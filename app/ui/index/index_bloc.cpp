/*
 * Handles the index screen's settings and messages. The constructor binds one handler per screen
 * event and turns app-wide events (language, a tile's insert, the timer, window focus, tool-window
 * messages, Photoshop focus) into refreshes or handler calls. The generation's parameters live in
 * the window's AIPanelManager (`panel_`), while the bloc's IndexState holds the edit controls, the
 * prompt word lists and the engine connection. Most handlers change one of them and then add an
 * IndexRefreshEvent, whose handler emits a clone of the state so the view rebuilds. The stored
 * output size and the prompt-editor flag are read from the SP store at start and written back when
 * they change.
 */
#include "app/ui/index/index_bloc.h"

#include <QStringList>

#include "app/ai_engine/ai_engine_manager.h"
#include "app/ai_engine/ai_factory.h"
#include "app/ai_engine/ai_operate_key_label.h"
#include "app/ai_engine/panel/ai_panel_manager.h"
#include "app/event/global_events.h"
#include "app/l10n/i18n.h"
#include "app/manager/account_manager.h"
#include "app/manager/ali_log.h"
#include "app/multi_window/enum_window.h"
#include "app/multi_window/launch_multi_window.h"
#include "app/photoshop/photoshop_setting_manager.h"
#include "app/plateform_adapter/window_manager.h"
#include "app/utils/prompt_util.h"
#include "app/widgets/ui_services/uix.h"
#include "foundation/base/async.h"
#include "foundation/base/json.h"
#include "foundation/base/json_limits.h"
#include "foundation/log_wrapper/log_x.h"
#include "foundation/services_wrapper/services_factory.h"
#include "foundation/storage_wrapper/sp.h"

namespace {

using bramble::Emitter;
using multi_window::EnumWindow;

// Every read and write of the screen's stored settings goes through the SP service registered in
// services_factory.
storage_wrapper::SP& indexStore() { return services_factory::of<storage_wrapper::SP>(); }

QString errorText(const std::exception& error) { return QString::fromUtf8(error.what()); }

// A stored size "<width>_<height>"; nothing when it is not two positive whole numbers.
std::optional<std::pair<int, int>> parseWidthHeight(const QString& text) {
  // Only the first two parts are read, so "768_512_9" still gives 768 by 512, while "abc" has one
  // part and gives nothing.
  const QStringList parts = text.split(QLatin1Char('_'));
  if (parts.size() < 2) return std::nullopt;
  bool widthOk = false;
  bool heightOk = false;
  const int width = parts[0].toInt(&widthOk);
  const int height = parts[1].toInt(&heightOk);
  // Zero, negative or non-numeric sides are rejected: "0_512" and "x_512" both give nothing, and
  // the caller falls back to 512 by 512.
  if (!widthOk || !heightOk || width < 1 || height < 1) return std::nullopt;
  return std::make_pair(width, height);
}

// Serialises each word with its own toJson, in order, for the prompt-word editor's launch
// arguments.
Json promptWordsJson(const QList<PromptWordListItem>& words) {
  Json list = Json::array();
  for (const PromptWordListItem& word : words) list.push_back(word.toJson());
  return list;
}

// A missing list reads as empty; an item that is no prompt word raises, and so does a list the
// editor could never have made: laying out thousands of words, or words of megabytes, in the prompt
// boxes holds the window for seconds.
QList<PromptWordListItem> promptWordsOf(const Json& message, const char* key) {
  QList<PromptWordListItem> words;
  const auto it = message.find(key);
  if (it == message.end() || it->is_null()) return words;
  if (!it->is_array()) throw std::runtime_error(std::string(key) + " is not a list");
  // The same constant caps both the number of words and each word's key and name length.
  const std::string limit = std::to_string(kPromptEditorMaxChars);
  if (it->size() > std::size_t(kPromptEditorMaxChars))
    throw std::runtime_error(std::string(key) + " holds more than " + limit + " words");
  // Reserving is done only after the size check, so a huge list is refused before any memory is
  // set aside for it.
  words.reserve(static_cast<qsizetype>(it->size()));
  for (const Json& item : *it) {
    // fromJson may itself throw on a malformed item; the caller catches every std::exception, so
    // no partial list reaches the state.
    PromptWordListItem word = PromptWordListItem::fromJson(item);
    if (word.key.value_or(QString()).size() > kPromptEditorMaxChars ||
        word.name.value_or(QString()).size() > kPromptEditorMaxChars)
      throw std::runtime_error(std::string(key) + " holds a word longer than " + limit + " characters");
    words << std::move(word);
  }
  return words;
}

}  // namespace

IndexBloc::IndexBloc(router_wrapper::RouteSettings settings, IndexTimings timings)
    : BaseBloc(bramble::makeState<IndexState>(settings)), panel_(AIPanelManager::instance()), timings_(timings) {
  // Each screen event gets exactly one handler; the generation's handlers are defined in the
  // generation source.
  on<IndexInitEvent>(&IndexBloc::_init);
  on<IndexRefreshEvent>(&IndexBloc::_onRefresh);
  on<AICreateEvent>(&IndexBloc::_onCreate);
  on<AICreateAgainEvent>(&IndexBloc::_onCreateAgain);
  on<IndexAdvancedEvent>(&IndexBloc::_advanced);
  on<RefreshSizeEvent>(&IndexBloc::_refreshSize);
  on<CancelAITaskEvent>(&IndexBloc::_cancelAITask);
  on<ChangeAIOperationEvent>(&IndexBloc::_changeAIOperation);
  on<ChangeAmplifyEvent>(&IndexBloc::_changeAmplify);
  on<PromptDialogEvent>(&IndexBloc::_onPromptDialog);

  // Texts are looked up when drawn; a tile's insert or delete and the slow-task tip change the view.
  registerEvent<UpdateLang>([this](const UpdateLang&) { add(IndexRefreshEvent{}); });
  registerEvent<InsertIntoPSEvent>([this](const InsertIntoPSEvent&) { add(IndexRefreshEvent{}); });
  registerEvent<TimerRefresh>([this](const TimerRefresh&) { add(IndexRefreshEvent{}); });
  // The payload is parsed inside the handler with a byte limit, so a malformed message only logs.
  registerEvent<MacPsFocusEvent>([this](const MacPsFocusEvent& event) { _handleMacPSFocusEvent(event); });
  registerEvent<OnFocusEvent>([this](const OnFocusEvent& event) {
    // Only a resume (the window coming back to the front) rechecks the engine; the check is
    // launched, not awaited, so the event loop is not held.
    if (event.isResume) base::launch(checkConnectionOnFocus(), QStringLiteral("engine connection check"));
  });
  registerEvent<multi_window::OnMultiWindowEvent>(
      [this](const multi_window::OnMultiWindowEvent& event) { _handleWindowEvent(event); });

  // A missing or unreadable stored flag counts as true, the same as having opened the editor once.
  state()->isClickPromptEdit = indexStore().get<bool>(kClickPromptEditKey, true).value_or(true);
}

// The panel belongs to the window, so the destructor must still leave it idle when the bloc was
// dropped without close.
IndexBloc::~IndexBloc() {
  // A closed bloc has already let go; the panel may be another screen's by now.
  if (!isClosed()) endWithTheScreen();
  // Runs even for a closed bloc; clearing the flag twice is harmless.
  releasePhotoshopCheck();
}

void IndexBloc::close() {
  // Stops the running generation before the base close, while the state and panel are still in use
  // by the bloc.
  if (!isClosed()) endWithTheScreen();
  BaseBloc::close();
  releasePhotoshopCheck();
}

void IndexBloc::releasePhotoshopCheck() {
  // Only this screen sets the flag; once it is gone nothing would clear it and the window could
  // never generate again.
  panel_.checkPsState = false;
}

void IndexBloc::refresh() { add(IndexRefreshEvent{}); }

// Emits a clone so the emitted state differs from the current one and listeners rebuild; every
// refresh() ends here.
void IndexBloc::_onRefresh(const IndexRefreshEvent&, Emitter<IndexState> emitter) { emitter(state()->clone()); }

QCoro::Task<void> IndexBloc::_init(const IndexInitEvent&, Emitter<IndexState> emitter) {
  try {
    IndexState& s = *state();
    // Marks the screen as initialised and connecting before any await, so the first build already
    // shows the connecting state.
    s.viewStat = bramble::ViewStat::INITED;
    s.connState = AIConnState::connecting;
    readLastWidthHeight();
    panel_.showGenAgain = false;
    // The prompt fields start from the panel's parameters, so a reopened screen shows what the
    // window last used.
    s.promptEditCtrl->setText(panel_.aiParams.prompt);
    s.negativePromptEditCtrl->setText(panel_.aiParams.negativePrompt);
    // Queued rather than called, so the size fields are filled by their own handler, which also
    // stores the size.
    add(RefreshSizeEvent{});
    co_await checkConnectionOnFocus();
    // A screen closed during the connection check skips the two background loads.
    if (emitter.isDone()) co_return;
    // Both loads are launched without waiting; each reports its own failure under the given label.
    base::launch(services_factory::of<AccountManager>().loadMinGanCiKu(), QStringLiteral("sensitive-word list"));
    base::launch(photoshop::PhotoshopSettingManager::instance().initConfig(),
                 QStringLiteral("Photoshop installation list"));
  } catch (const std::exception& error) {
    LogX::e(QStringLiteral("install err = ") + errorText(error));
  }
}

void IndexBloc::readLastWidthHeight() {
  // A missing entry reads as the default "512_512"; the value_or covers a read that yields nothing
  // at all.
  const QString stored =
      indexStore().get<QString>(kLastWidthHeightKey, kDefaultWidthHeight).value_or(kDefaultWidthHeight);
  auto size = parseWidthHeight(stored);
  if (!size) {
    // A damaged entry must not cost the rest of the screen's start; the next size change rewrites it.
    LogX::w(QStringLiteral("stored output size is unreadable, using 512x512: ") + stored);
    size = std::make_pair(512, 512);
  }
  panel_.aiParams.width = size->first;
  panel_.aiParams.height = size->second;
}

QCoro::Task<void> IndexBloc::checkConnectionOnFocus() {
  // Taken before the first await; every step after an await checks it, so a destroyed bloc is
  // never touched.
  const base::LifetimeGuard alive = guard();
  IndexState::CancelToken token;
  try {
    // An older check still waiting on its engine is cancelled, and its token dropped, so only this
    // check can own the connection.
    if (state()->connCancelToken) {
      state()->connCancelToken->cancel();
      state()->connCancelToken.reset();
    }
    auto reading = ai_engine::AIEngineManager::instance().getCurrent();
    const std::optional<ai_engine::AIEngineItemEntity> current = co_await std::move(reading);
    if (!alive) co_return;
    IndexState& s = *state();
    // No engine configured: the engine configuration is cleared and the screen shows disconnected
    // without trying to connect.
    if (!current) {
      s.curEngineCfg.reset();
      s.connState = AIConnState::disconnected;
      refresh();
      co_return;
    }
    // A fresh token identifies this check; a later check replaces it in the state and makes this
    // one's answer stale.
    token = std::make_shared<netx_wrapper::NetXCancelToken>();
    s.connCancelToken = token;
    s.curEngineCfg = std::make_shared<ai_engine::AIEngineItemEntity>(*current);
    // The engine object is stored before connecting, so the view and the generation use the same
    // instance as this check.
    std::shared_ptr<ai_engine::AbsAIEngine> engine = ai_engine::AIFactory::obtainEngine(s.curEngineCfg);
    s.aiEngine = engine;
    auto connecting = engine->tryConnect(token);
    const ai_engine::AIResult<> answer = co_await std::move(connecting);
    if (!alive) co_return;
    IndexState& now = *state();
    if (now.connCancelToken != token) {
      // A newer check took over; its own answer decides. While it runs the engine counts as connecting.
      if (now.connCancelToken) {
        now.connState = AIConnState::connecting;
        refresh();
      }
      co_return;
    }
    // Only the owner of the current token reaches here; releasing it lets the next check start
    // clean.
    now.connCancelToken.reset();
    switch (answer.code) {
      case ai_engine::AIResultCode::suc:
        now.connState = AIConnState::connected;
        break;
      case ai_engine::AIResultCode::cancel:
        // A cancelled connect is treated as still connecting, since the check that cancelled it
        // decides the outcome.
        now.connState = AIConnState::connecting;
        break;
      default:
        now.connState = AIConnState::disconnected;
        // A lost engine also stops any generation in progress through the cancel handler.
        add(CancelAITaskEvent{});
        break;
    }
    refresh();
  } catch (const std::exception& error) {
    LogX::e(QStringLiteral("引擎连接检查异常：") + errorText(error));
    // The token is reset only if it is still this check's own, so a newer check keeps its token.
    if (alive && token && state()->connCancelToken == token) state()->connCancelToken.reset();
  }
}

QCoro::Task<void> IndexBloc::_refreshSize(const RefreshSizeEvent&, Emitter<IndexState> emitter) {
  const AIParamsEntity& params = panel_.aiParams;
  // Only text-to-picture with a fixed size has a size of its own; any other case shows "-" in both
  // fields and stores nothing.
  const bool isFixedSize = params.operation == AIOperateKey::text_to_pic && !params.followSelection;
  if (isFixedSize) {
    // Saved as "<width>_<height>", the form parseWidthHeight reads back at the next start; 768 by
    // 512 is stored as "768_512".
    co_await indexStore().set(kLastWidthHeightKey, QStringLiteral("%1_%2").arg(params.width).arg(params.height));
    if (emitter.isDone()) co_return;
  }
  const IndexState& s = *state();
  // Both fields read panel_.aiParams again after the await, so a change made meanwhile is what
  // gets shown.
  s.widthEditCtrl->setText(isFixedSize ? QString::number(panel_.aiParams.width) : QStringLiteral("-"));
  s.heightEditCtrl->setText(isFixedSize ? QString::number(panel_.aiParams.height) : QStringLiteral("-"));
  s.widthEditCtrl->moveCursorToEnd();
  s.heightEditCtrl->moveCursorToEnd();
  refresh();
}

void IndexBloc::_changeAmplify(const ChangeAmplifyEvent& event, Emitter<IndexState> emitter) {
  bool ok = false;
  // The last character is a suffix and is dropped: "4x" gives 4, while an empty value stays empty
  // and fails toInt, so it is only logged.
  const int factor = event.value.chopped(event.value.isEmpty() ? 0 : 1).toInt(&ok);
  if (!ok) {
    LogX::w(QStringLiteral("unknown magnification: ") + event.value);
    return;
  }
  // An unchanged factor emits nothing, so picking the same option twice does not rebuild the
  // screen.
  if (factor == panel_.aiParams.amplify) return;
  panel_.aiParams.amplify = factor;
  // Any change of parameters hides "generate again", which would otherwise repeat the old
  // settings.
  panel_.showGenAgain = false;
  emitter(state()->clone());
}

void IndexBloc::_changeAIOperation(const ChangeAIOperationEvent& event, Emitter<IndexState>) {
  // The label comes from the view's option list; a label with no operation is logged and ignored.
  const std::optional<AIOperateKey> chosen = ai_engine::getAIOperateIndex(event.label);
  if (!chosen) {
    LogX::w(QStringLiteral("no operation is labelled ") + event.label);
    return;
  }
  if (*chosen == panel_.aiParams.operation) return;
  panel_.aiParams.operation = *chosen;
  // Only a real change of operation is sent to the usage log.
  sendUsage(QStringLiteral("select"), AIOperateKeyExtension::name(*chosen));
  // Without a Photoshop selection the default selection size depends on the operation, so it is
  // reset for the new one.
  if (!panel_.hasPSRect) _setPsNotRect();
  // The size fields and their stored value depend on the operation, so they are recomputed through
  // their own handler.
  add(RefreshSizeEvent{});
  LogX::d(QStringLiteral("AI操作选中： ") + event.label);
}

void IndexBloc::_setPsNotRect() {
  const bool isTextToPic = panel_.aiParams.operation == AIOperateKey::text_to_pic;
  // Text-to-picture gets a 512 by 512 default; the other operations get 0 by 0, since they need a
  // real selection.
  panel_.aiParams.selectionSize = isTextToPic ? std::array<int, 2>{512, 512} : std::array<int, 2>{0, 0};
  panel_.hasPSRect = false;
  panel_.showGenAgain = false;
}

void IndexBloc::_advanced(const IndexAdvancedEvent&, Emitter<IndexState>) {
  // The advanced window configures the current engine, so it is not opened before the engine is
  // ready.
  if (!state()->isEngineReady()) {
    UIX::of().showToastLangFormat(LangKey::tip_engine_not_init);
    return;
  }
  Json args = Json::object();
  // The window opens on the operation chosen on this screen.
  args["currentOperate"] = AIOperateKeyExtension::name(panel_.aiParams.operation).toStdString();
  base::launch(multi_window::launchMultiWindow(EnumWindow::AI_SD_ADVANCE, std::move(args)),
               QStringLiteral("open the advanced settings window"));
}

QCoro::Task<void> IndexBloc::_onPromptDialog(const PromptDialogEvent&, Emitter<IndexState> emitter) {
  // Stored before anything else, so the editor hint is not shown again even if the screen closes
  // while the window opens.
  co_await indexStore().set(kClickPromptEditKey, true);
  if (emitter.isDone()) co_return;
  IndexState& s = *state();
  s.isClickPromptEdit = true;
  const AIParamsEntity& params = panel_.aiParams;
  // The current prompt text is split into words, with the previous word list passed along, before
  // the lists go to the editor.
  s.promptArr = PromptUtil::promptStrToArr(params.prompt, s.promptArr);
  s.negativePromptArr = PromptUtil::promptStrToArr(params.negativePrompt, s.negativePromptArr);
  Json args = Json::object();
  // The editor opens on the negative list when the panel's prompt type is anything other than the
  // plain prompt.
  args["isNegative"] = params.promptType != PromptType::prompt;
  args["promptArr"] = promptWordsJson(s.promptArr);
  args["negativePromptArr"] = promptWordsJson(s.negativePromptArr);
  // The editor sends this value back with its answer; only answers carrying 1 are taken by this
  // screen.
  args["openFrom"] = 1;
  base::launch(multi_window::launchMultiWindow(EnumWindow::PROMPT_WORD, std::move(args)),
               QStringLiteral("open the prompt-word editor"));
  refresh();
}

void IndexBloc::_handleWindowEvent(const multi_window::OnMultiWindowEvent& event) {
  // The advanced window asks for a reconnect; the whole init runs again, which rechecks the
  // engine.
  if (event.method == QLatin1String("refresh_engine_connect")) {
    add(IndexInitEvent{});
  } else if (event.method == QLatin1String("advanced_changed")) {
    panel_.showGenAgain = false;
    refresh();
  } else if (event.method == QLatin1String("refresh_prompt")) {
    const std::optional<Json> read = event.promptRefreshFromEditor();
    if (!read) return;
    const Json& message = *read;
    try {
      const auto openFrom = message.find("openFrom");
      // Answers meant for another opener, or without an integer openFrom, are ignored.
      if (openFrom == message.end() || !openFrom->is_number_integer() || openFrom->get<std::int64_t>() != 1) return;
      // Both lists are read before anything changes, so a bad item leaves the screen as it was.
      QList<PromptWordListItem> prompt = promptWordsOf(message, "promptArr");
      QList<PromptWordListItem> negative = promptWordsOf(message, "negativePromptArr");
      IndexState& s = *state();
      s.promptArr = std::move(prompt);
      s.negativePromptArr = std::move(negative);
      // The editor shows and keeps at most this much of each prompt; its words can say more (a weight or
      // a translation lengthens a key after the text was cut), and laying out more would hold the window.
      panel_.aiParams.prompt = PromptUtil::promptArrToStr(s.promptArr).left(kPromptEditorMaxChars);
      panel_.aiParams.negativePrompt = PromptUtil::promptArrToStr(s.negativePromptArr).left(kPromptEditorMaxChars);
      // Setting the controls' text is what shows the edited prompt in the screen's fields.
      s.promptEditCtrl->setText(panel_.aiParams.prompt);
      s.negativePromptEditCtrl->setText(panel_.aiParams.negativePrompt);
      refresh();
    } catch (const std::exception& error) {
      LogX::e(QStringLiteral("refresh_prompt cannot be read: ") + errorText(error));
    }
  }
}

void IndexBloc::_handleMacPSFocusEvent(const MacPsFocusEvent& event) {
  base::JsonLimits limits;
  // Parsing is bounded by the event's byte limit; anything larger or malformed comes back
  // discarded and fails the object check below.
  limits.maxBytes = MacPsFocusEvent::kMaxDataBytes;
  const Json data = base::parseJsonOrDiscarded(event.data, limits);
  const auto stat = data.is_object() ? data.find("stat") : data.end();
  if (!data.is_object() || stat == data.end() || !stat->is_number_integer()) {
    // Any local process may send this event: the log gets a bounded piece of what came.
    constexpr qsizetype kLoggedChars = 200;
    LogX::e(QStringLiteral("Photoshop focus event without a state (%1 characters): %2")
                .arg(event.data.size())
                .arg(event.data.left(kLoggedChars)));
    return;
  }
  // Each state maps to one action on the main window: 0 unpins it, 1 pins it on top, 2 minimises
  // it, 3 restores it; any other value does nothing.
  const std::int64_t value = stat->get<std::int64_t>();
  LogX::d(QStringLiteral("---mac-焦点状态=") + base::dartNumText(value));
  auto& window = plateform_adapter::WindowManager::instance();
  switch (value) {
    case 0:
      base::launch(window.setAlwaysOnTop(false), QStringLiteral("main window not on top"));
      break;
    case 1:
      base::launch(window.setAlwaysOnTop(true), QStringLiteral("main window on top"));
      break;
    case 2:
      base::launch(window.minimize(), QStringLiteral("minimise the main window"));
      break;
    case 3:
      base::launch(window.restore(), QStringLiteral("restore the main window"));
      break;
    default:
      break;
  }
}

void IndexBloc::sendUsage(const QString& event, const QString& value) {
  // Usage events sent before the log service is registered are dropped with a warning instead of
  // failing.
  if (!services_factory::isRegistered<AliLog>()) {
    LogX::w(QStringLiteral("usage log not ready, dropped: ") + event + QStringLiteral(" ") + value);
    return;
  }
  services_factory::of<AliLog>().Send(event, value);
}
