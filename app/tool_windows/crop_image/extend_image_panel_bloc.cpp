/*
 * Keeps the canvas-extension panel's prompt state in step with the window's ExtendImageManager and
 * with the prompt-word editor window. Init, refresh and opening the editor arrive as queued bloc
 * events. Typing, tab switches and clearing come in through public methods: each writes the panel
 * state and the manager's prompt strings, then queues a refresh so the view gets a cloned state.
 * The editor's answer arrives as a multi-window "refresh_prompt" event, and its word lists replace
 * both lists and both manager strings. The shared promptController carries the box's text across
 * every clone.
 */
#include "app/tool_windows/crop_image/extend_image_panel_bloc.h"

#include <exception>
#include <stdexcept>

#include "app/ai_engine/panel/ai_panel_manager.h"
#include "app/manager/extend_image_manager.h"
#include "app/multi_window/enum_window.h"
#include "app/multi_window/launch_multi_window.h"
#include "app/utils/prompt_util.h"
#include "foundation/base/async.h"
#include "foundation/log_wrapper/log_x.h"

namespace crop_image {
namespace {

using bramble::Emitter;
using multi_window::EnumWindow;

// Each record is serialized in list order; an empty list gives an empty JSON array.
Json wordsJson(const QList<PromptWordListItem>& words) {
  Json list = Json::array();
  for (const PromptWordListItem& word : words) list.push_back(word.toJson());
  return list;
}

// A missing or non-list entry is an empty list; an element that is no word record throws.
QList<PromptWordListItem> wordsOf(const Json& message, const char* key) {
  QList<PromptWordListItem> words;
  const auto it = message.find(key);
  if (it == message.end() || !it->is_array()) return words;
  for (const Json& item : *it) words << PromptWordListItem::fromJson(item);
  return words;
}

}  // namespace

// Window events come in through registerEvent rather than the bloc's event queue, so their handler
// changes the state directly and then asks for a refresh.
ExtendImagePanelBloc::ExtendImagePanelBloc(const router_wrapper::RouteSettings& settings)
    : IBloc(bramble::makeState<ExtendImagePanelState>(settings)) {
  on<ExtendImagePanelInitEvent>(&ExtendImagePanelBloc::_init);
  on<ExtendImagePanelRefreshEvent>(&ExtendImagePanelBloc::_onRefresh);
  on<ExtendImageHintEvent>(&ExtendImagePanelBloc::_hintEvent);
  registerEvent<multi_window::OnMultiWindowEvent>(
      [this](const multi_window::OnMultiWindowEvent& event) { _handleWindowEvent(event); });
}

// Queues an event instead of emitting, so callers outside an event handler still get their
// emission through the bloc's queue.
void ExtendImagePanelBloc::refresh() { add(ExtendImagePanelRefreshEvent{}); }

QCoro::Task<void> ExtendImagePanelBloc::_init(const ExtendImagePanelInitEvent&,
                                              Emitter<ExtendImagePanelState> emitter) {
  // Set before the clone below so the first emitted state already carries it.
  state()->viewStat = bramble::ViewStat::INITED;
  // The window's store reads its file when it is first asked for.
  (void)ExtendImageManager::instance();
  emitter(state()->clone());
  co_return;
}

void ExtendImagePanelBloc::_onRefresh(const ExtendImagePanelRefreshEvent&, Emitter<ExtendImagePanelState> emitter) {
  // The clone is a new state object, but promptController is a shared pointer, so the box text is
  // one object across all copies.
  emitter(state()->clone());
}

void ExtendImagePanelBloc::_hintEvent(const ExtendImageHintEvent&, Emitter<ExtendImagePanelState>) {
  ExtendImagePanelState& s = *state();
  const ExtendImageManager& manager = ExtendImageManager::instance();
  // Both word lists are rebuilt from the manager's stored strings, with the previous lists passed
  // along, so the editor sees the text as it now stands.
  s.promptWords = PromptUtil::promptStrToArr(manager.prompt, s.promptWords);
  s.negativePromptWords = PromptUtil::promptStrToArr(manager.negativePrompt, s.negativePromptWords);
  Json args = Json::object();
  // The editor opens on the positive prompt whichever tab the box shows.
  args["isNegative"] = false;
  args["promptArr"] = wordsJson(s.promptWords);
  args["negativePromptArr"] = wordsJson(s.negativePromptWords);
  args["openFrom"] = 2;
  // The launch runs asynchronously; this handler returns at once and emits nothing itself.
  base::launch(multi_window::launchMultiWindow(EnumWindow::PROMPT_WORD, std::move(args)),
               QStringLiteral("open the prompt-word editor"));
}

void ExtendImagePanelBloc::_handleWindowEvent(const multi_window::OnMultiWindowEvent& event) {
  // Only "refresh_prompt" messages with arguments are handled; any other window method is ignored.
  if (event.method != QLatin1String("refresh_prompt") || event.arguments.is_null()) return;
  const std::optional<Json> read = event.promptRefreshFromEditor();
  if (!read) return;
  const Json& message = *read;
  try {
    // Both lists are read before anything changes, so a bad record leaves the prompts as they were.
    QList<PromptWordListItem> prompt = wordsOf(message, "promptArr");
    QList<PromptWordListItem> negative = wordsOf(message, "negativePromptArr");
    ExtendImagePanelState& s = *state();
    s.promptWords = std::move(prompt);
    s.negativePromptWords = std::move(negative);
    ExtendImageManager& manager = ExtendImageManager::instance();
    manager.prompt = PromptUtil::promptArrToStr(s.promptWords);
    manager.negativePrompt = PromptUtil::promptArrToStr(s.negativePromptWords);
    // The box gets the string for whichever tab is open, rebuilt from the new words.
    s.promptController->text = s.showNegative ? manager.negativePrompt : manager.prompt;
    refresh();
  } catch (const std::exception& error) {
    // The failure is only logged; the panel keeps its previous prompts.
    LogX::e(QStringLiteral("refresh_prompt cannot be read: ") + QString::fromUtf8(error.what()));
  }
}

void ExtendImagePanelBloc::promptTyped(const QString& text) {
  LogX::d(text);
  QString stored = text;
  // Only the stored copy is normalized: "a，b" is stored as "a,b", while the box keeps what was
  // typed so the text under the cursor does not change while typing.
  stored.replace(QStringLiteral("，"), QStringLiteral(","));
  ExtendImagePanelState& s = *state();
  s.promptController->text = text;
  ExtendImageManager& manager = ExtendImageManager::instance();
  (s.showNegative ? manager.negativePrompt : manager.prompt) = stored;
  refresh();
}

void ExtendImagePanelBloc::showPrompt(bool negative) {
  ExtendImagePanelState& s = *state();
  // Tapping the tab that is already open neither reloads the text nor refreshes.
  if (s.showNegative == negative) return;
  s.showNegative = negative;
  const ExtendImageManager& manager = ExtendImageManager::instance();
  s.promptController->text = negative ? manager.negativePrompt : manager.prompt;
  refresh();
}

void ExtendImagePanelBloc::clearPrompt() {
  const EnumAIState genState = AIPanelManager::instance().genState;
  // Outside the Normal and PushImage generation states a tap does nothing, matching the read-only
  // box in the view.
  if (genState != EnumAIState::Normal && genState != EnumAIState::PushImage) return;
  ExtendImagePanelState& s = *state();
  s.promptController->text.clear();
  ExtendImageManager& manager = ExtendImageManager::instance();
  if (s.showNegative) {
    manager.negativePrompt.clear();
    // Only the open side's text and word list are emptied; the other prompt is kept.
    s.negativePromptWords = {};
  } else {
    manager.prompt.clear();
    s.promptWords = {};
  }
  refresh();
}

}  // namespace crop_image
