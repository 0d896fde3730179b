/*
 * Handles the connection dialog's events on its state. Initialisation builds the engine for the
 * entry copy and loads its settings, and field edits write into that copy. A connect runs a test
 * and stores the entry if the test succeeds, while delete hands off to a confirmation. After each
 * wait the handlers check emitter.isDone before touching the state, because the page may have
 * closed the bloc meanwhile. Storing and deleting then run in free coroutines that hold only
 * copies and shared pointers, so they finish even with the bloc gone.
 */
#include "app/widgets/ai_conn/ai_conn_settings_bloc.h"

#include <exception>

#include "app/ai_engine/ai_engine_manager.h"
#include "app/ai_engine/ai_factory.h"
#include "app/event/global_events.h"
#include "app/l10n/i18n.h"
#include "app/widgets/ai_conn/engine_usage_log.h"
#include "app/widgets/dialogs/tip_dialog_widgets.h"
#include "app/widgets/ui_services/uix.h"
#include "foundation/base/async.h"
#include "foundation/event_wrapper/event_wrapper.h"
#include "foundation/log_wrapper/log_x.h"

using ai_engine::AbsAIEngine;
using ai_engine::AIEngineItemEntity;
using ai_engine::AIEngineManager;

namespace {

const QString kUsageConnection = QStringLiteral("connection");

// What a successful test stores and tells, run on the entry and engine the test took along.
QCoro::Task<void> storeConnectedEngine(AIEngineItemEntity entity, std::shared_ptr<AbsAIEngine> engine, QString msg,
                                       std::function<void()> closeDialog) {
  // This is logged before storing, so a success is recorded even when the list write then fails.
  engine_list::sendUsageEvent(kUsageConnection, QStringLiteral("success-") + msg);
  const bool stored = co_await AIEngineManager::instance().add(entity);
  if (!stored) {
    // The engine answered but the list could not be written (another window held it too long): the
    // dialog stays so the designer can connect again.
    UIX::of().showCenterToastLang(l10n::LangKey::modify_fail);
    co_return;
  }
  // The engine's settings are flushed only after the entry is in the list, so a failed store never
  // flushes them.
  co_await engine->flushConfig();
  UIX::of().showCenterToastLang(l10n::LangKey::tip_conn_suc);
  if (closeDialog) closeDialog();
  AIConnectStateEvent connected;
  connected.connected = true;
  event_wrapper::sendEvent(connected);
  event_wrapper::sendEvent(RefreshEngineListEvent{});
}

QCoro::Task<void> deleteEngine(AIEngineItemEntity entity, std::shared_ptr<AbsAIEngine> engine) {
  AIEngineManager& manager = AIEngineManager::instance();
  const std::optional<AIEngineItemEntity> current = co_await manager.getCurrent();
  // selectFirst is set only when the entry being deleted is the current one.
  const bool selectFirst = current && current->id == entity.id;
  const bool deleted = co_await manager.del(entity, selectFirst);
  if (!deleted) {
    // The entry is still listed, so its settings stay with it.
    UIX::of().showCenterToastLang(l10n::LangKey::modify_fail);
    co_return;
  }
  // The engine's settings are deleted only after the entry is gone.
  co_await engine->delConfig();
  UIX::of().showCenterToastLang(l10n::LangKey::delete_suc);
  event_wrapper::sendEvent(RefreshEngineListEvent{});
}

QCoro::Task<ai_engine::AIResult<>> tryConnectCaught(std::shared_ptr<AbsAIEngine> engine) {
  ai_engine::AIResult<> result;
  try {
    result = co_await engine->tryConnect();
  } catch (const std::exception& error) {
    result.setFailReason(QString::fromUtf8(error.what()));
  }
  co_return result;
}

}  // namespace

AiConnSettingsBloc::AiConnSettingsBloc(const router_wrapper::RouteSettings& settings, QObject* parent)
    : IBloc(bramble::makeState<AiConnSettingsState>(settings), parent) {
  on<AiConnSettingsInitEvent>(&AiConnSettingsBloc::onInit);
  on<AiConnSettingsRefreshEvent>(&AiConnSettingsBloc::onRefresh);
  on<AiConnectEvent>(&AiConnSettingsBloc::onConnect);
  on<ConnectDelEvent>(&AiConnSettingsBloc::onDelete);
  // A language change re-emits the state, which lets the view notice the new language and rebuild.
  registerEvent<UpdateLang>([this](const UpdateLang&) { refresh(); });
}

void AiConnSettingsBloc::refresh() { add(AiConnSettingsRefreshEvent{}); }

QString AiConnSettingsBloc::filterHost(const QString& text) {
  QString kept;
  kept.reserve(text.size());
  for (const QChar c : text) {
    // Drops the inclusive range U+4E00 to U+9FA5, so "a中b" becomes "ab"; every other character is
    // kept.
    if (c.unicode() >= kHostDeniedFirst && c.unicode() <= kHostDeniedLast) continue;
    kept.append(c);
  }
  return kept;
}

int AiConnSettingsBloc::nicknameMaxLength(const QString& engineWord) {
  // Only the server word gets 20; the Stable Diffusion word, and any other or empty word, gets 40.
  return engineWord == QLatin1String(AIEngineItemEntity::kEngineServer) ? kServerNicknameMaxLength
                                                                        : kSdNicknameMaxLength;
}

void AiConnSettingsBloc::onHostEdited(const QString& text) {
  AiConnSettingsState& s = *state();
  s.hostText->setText(text);
  // A running test tests, and on success stores, the host it was started with; the field's text
  // reaches the entry once the test has failed.
  if (!s.isConnecting) takeTypedHost(s);
  // Re-emitting lets the view restyle its buttons, whose look follows the trimmed host.
  refresh();
}

void AiConnSettingsBloc::takeTypedHost(AiConnSettingsState& s) {
  // The engine comes before the copy. With neither an engine nor Stable Diffusion settings, the
  // host goes nowhere.
  if (s.aiEngine) {
    s.aiEngine->setHost(s.trimmedHost());
  } else if (s.entity && s.entity->stableDiffusionCfg) {
    // Before the engine exists (its settings still loading) the copy alone takes the host.
    s.entity->stableDiffusionCfg->host = s.trimmedHost();
  }
}

void AiConnSettingsBloc::onNicknameEdited(const QString& text) {
  AiConnSettingsState& s = *state();
  s.nicknameText->setText(text);
  // The nickname reaches the copy at once, even while a test runs.
  if (s.entity) s.entity->nickname = text;
  refresh();
}

QCoro::Task<void> AiConnSettingsBloc::onInit(const AiConnSettingsInitEvent&,
                                             bramble::Emitter<AiConnSettingsState> emitter) {
  const std::shared_ptr<AiConnSettingsState> s = state();
  if (s->entity) {
    const QString word = s->entity->engine;
    if (word == QLatin1String(AIEngineItemEntity::kEngineStableDiffusion)) {
      // Only Stable Diffusion entries have a host field to fill.
      s->hostText->setText(s->entityHost().value_or(QString()));
    }
    if (word == QLatin1String(AIEngineItemEntity::kEngineStableDiffusion) ||
        word == QLatin1String(AIEngineItemEntity::kEngineServer)) {
      s->nicknameText->setText(s->entity->name());
    }
    // The factory's raw pointer is taken into a shared_ptr, which from then on owns the engine.
    s->aiEngine = std::shared_ptr<AbsAIEngine>(ai_engine::AIFactory::obtainEngine(s->entity));
    const std::shared_ptr<AbsAIEngine> engine = s->aiEngine;
    try {
      co_await engine->loadConfig();
    } catch (const std::exception& error) {
      LogX::e(QStringLiteral("engine connection dialog: the engine's settings do not read: ") +
              QString::fromUtf8(error.what()));
    }
    // The page may have closed the bloc while the settings loaded; if so, nothing more is touched.
    if (emitter.isDone()) co_return;
    // A host typed while the settings loaded went to the copy only; the settings take it now (or when
    // a test started meanwhile has ended).
    const std::shared_ptr<AiConnSettingsState> now = state();
    if (word == QLatin1String(AIEngineItemEntity::kEngineStableDiffusion) && !now->isConnecting) {
      engine->setHost(now->trimmedHost());
    }
  }
  // This is reached with or without an entry, so a dialog without one still becomes INITED and
  // shows its empty box.
  const std::shared_ptr<AiConnSettingsState> now = state();
  now->viewStat = bramble::ViewStat::INITED;
  emitter(now->clone());
}

void AiConnSettingsBloc::onRefresh(const AiConnSettingsRefreshEvent&, bramble::Emitter<AiConnSettingsState> emitter) {
  emitter(state()->clone());
}

QCoro::Task<void> AiConnSettingsBloc::onConnect(const AiConnectEvent& event,
                                                bramble::Emitter<AiConnSettingsState> emitter) {
  const std::shared_ptr<AiConnSettingsState> s = state();
  // A second tap while a test runs does nothing, and so does a dialog without an entry or an
  // engine.
  if (!s->entity || !s->aiEngine || s->isConnecting) co_return;
  // Only a new entry is checked for a duplicate host, and the check uses the host already in the
  // copy.
  if (event.isNew && AbsAIEngine::checkExist(s->entityHost())) {
    UIX::of().showToast(kDuplicateHostToast);
    co_return;
  }
  // Everything the rest needs is taken now: the bloc may be gone when the answer comes.
  const std::shared_ptr<AbsAIEngine> engine = s->aiEngine;
  const std::function<void()> closeDialog = closeOwnDialog;
  // Set before the emit, so the button turns busy and takes no taps for as long as the test runs.
  s->isConnecting = true;
  emitter(s->clone());
  const ai_engine::AIResult<> result = co_await tryConnectCaught(engine);
  if (!emitter.isDone()) {
    const std::shared_ptr<AiConnSettingsState> now = state();
    now->isConnecting = false;
    // A failed test hands over any host typed meanwhile; a successful one keeps the host it
    // tested.
    if (!result.isSuccess() && now->engineWord() == QLatin1String(AIEngineItemEntity::kEngineStableDiffusion)) {
      takeTypedHost(*now);
    }
    emitter(now->clone());
  }
  // The toast and the usage log still happen when the bloc has closed.
  if (!result.isSuccess()) {
    UIX::of().showCenterToastLang(l10n::LangKey::tip_conn_error);
    engine_list::sendUsageEvent(kUsageConnection, QStringLiteral("fail-") + result.msg);
    co_return;
  }
  // s is a shared pointer, so it keeps this state object alive after the bloc has closed and its
  // entry can still be read.
  co_await storeConnectedEngine(*s->entity, engine, result.msg, closeDialog);
}

void AiConnSettingsBloc::onDelete(const ConnectDelEvent&, bramble::Emitter<AiConnSettingsState>) {
  const std::shared_ptr<AiConnSettingsState> s = state();
  if (!s->entity) return;
  const AIEngineItemEntity entity = *s->entity;
  // When initialisation has not yet built an engine, one is built here for a fresh copy of the
  // entry.
  std::shared_ptr<AbsAIEngine> engine = s->aiEngine ? s->aiEngine
                                                    : std::shared_ptr<AbsAIEngine>(ai_engine::AIFactory::obtainEngine(
                                                          std::make_shared<AIEngineItemEntity>(entity)));
  // The dialog goes first; the confirmation takes its place.
  if (closeOwnDialog) closeOwnDialog();
  // The confirmation's callback holds only copies, so the deletion still runs after the dialog and
  // its bloc are gone.
  dialogs::TipDialogWidgets::showDelConnDialog(
      [entity, engine] { base::launch(deleteEngine(entity, engine), QStringLiteral("deleting an engine")); });
}
