/*
 * Turns the settings window's events into calls on the shared PhotoshopSettingManager and into new
 * states. The add button and a tile's edit icon send AddOrModifyPSEvent, which opens one
 * PSConfigDialog. That form's save sends SaveAddConfigEvent or SaveModifyConfigEvent, and its
 * delete sends DeleteEvent, which asks for confirmation first. A successful save or delete closes
 * the form through finishDialog and re-emits the state through refresh; modify and delete also
 * reload the list through the controller the list put into the state. configDialog_ keeps this
 * bloc from opening a second form while one is open.
 */
#include "app/tool_windows/ps_setting/photo_shop_setting_bloc.h"

#include <exception>

#include "app/event/global_events.h"
#include "app/global/build_config.h"
#include "app/l10n/i18n.h"
#include "app/photoshop/photoshop_setting_manager.h"
#include "app/photoshop/ps_path.h"
#include "app/tool_windows/ps_setting/ps_config_dialog.h"
#include "app/utils/file_picker_utils.h"
#include "app/widgets/dialogs/tip_dialog_widgets.h"
#include "app/widgets/ui_services/uix.h"
#include "foundation/base/async.h"
#include "foundation/log_wrapper/log_x.h"

namespace ps_setting {
namespace {

using photoshop::PhotoshopItem;
using photoshop::PhotoshopSettingManager;

// Every handler works on the one process-wide instance, so the config the dialog reads for its
// delete button is the one these handlers change.
photoshop::PhotoshopSettingManager& manager() { return PhotoshopSettingManager::instance(); }

QString errorText(const std::exception& e) { return QString::fromUtf8(e.what()); }

// The executable check of a new path for `original`'s entry: a path counts as added only when
// another entry holds it.
bool checkEditedPath(const QString& path, const PhotoshopItem& original) {
  PhotoshopSettingManager& m = manager();
  // The candidate is normalised for the manager's OS before the comparison, so keeping the entry's
  // own path is never reported as a duplicate, while any other path the manager already holds is.
  const auto heldByAnother = [&m, &original](const QString& candidate) {
    return photoshop::PsPath::normalized(candidate, m.os()) != original.path && m.checkPsExist(candidate);
  };
  // A false result ends the modify save before anything is stored, and the form stays open.
  return FilePickerUtils::checkPSExecutable(path, true, m.os(), heldByAnother);
}

}  // namespace

// Each of the seven bloc events gets one handler here. The coroutine handlers check out.isDone()
// after every await, because the bloc may have finished while they waited.
PhotoShopSettingBloc::PhotoShopSettingBloc(const router_wrapper::RouteSettings& settings)
    : ToolWindowBloc(bramble::makeState<PhotoShopSettingState>(settings)) {
  on<PhotoShopSettingInitEvent>(&PhotoShopSettingBloc::_init);
  on<PhotoShopSettingRefreshEvent>(&PhotoShopSettingBloc::_onRefresh);
  on<AddOrModifyPSEvent>(&PhotoShopSettingBloc::_AddOrModifyPSconfig);
  on<SaveModifyConfigEvent>(&PhotoShopSettingBloc::_SaveModifyPSconfig);
  on<SaveAddConfigEvent>(&PhotoShopSettingBloc::_SaveAddPSconfig);
  on<ChangeCurrentEvent>(&PhotoShopSettingBloc::_changeCurrentUse);
  on<DeleteEvent>(&PhotoShopSettingBloc::_delete);
  // This app-wide RefreshEvent is registered apart from the bloc's own refresh event. It reloads
  // the list data first and then re-emits the state.
  registerEvent<RefreshEvent>([this](const RefreshEvent&) {
    reloadList();
    refresh();
  });
}

// configDialog_ can still hold an id after the dialog was closed by other means. Asking UIX
// whether it is open turns such a stale id into 0, so a new form can open.
DialogId PhotoShopSettingBloc::configDialog() const {
  return configDialog_ != 0 && UIX::of().isDialogOpen(configDialog_) ? configDialog_ : 0;
}

// Loads the manager's config, then asks the frame whether drag-resize is allowed. A thrown failure
// is only logged, with a toast only when the test service is on, and the view is still marked
// INITED and emitted unless the emitter is done.
QCoro::Task<void> PhotoShopSettingBloc::_init(const PhotoShopSettingInitEvent&, Emitter out) {
  try {
    auto loading = manager().initConfig();
    co_await std::move(loading);
    // Once the emitter is done nothing further runs, so a closed window gets no state.
    if (out.isDone()) co_return;
    auto asking = tool_frame::dragResizeEnabled();
    const bool dragResize = co_await std::move(asking);
    if (out.isDone()) co_return;
    state()->isDragResizeEnabled = dragResize;
  } catch (const std::exception& e) {
    if (out.isDone()) co_return;
    if (BuildConfig::get().testService)
      UIX::of().showToast(QStringLiteral("PhotoShopSettingInitEvent异常") + errorText(e));
    LogX::e(QStringLiteral("init e = ") + errorText(e) + QStringLiteral("}"));
  }
  // Reached both after success and after a caught exception.
  state()->viewStat = bramble::ViewStat::INITED;
  out(state()->clone());
}

// Emits a clone rather than the state itself, so each refresh is a new state value.
void PhotoShopSettingBloc::_onRefresh(const PhotoShopSettingRefreshEvent&, Emitter out) { out(state()->clone()); }

void PhotoShopSettingBloc::_AddOrModifyPSconfig(const AddOrModifyPSEvent& event, Emitter) {
  // Ignored while this bloc's form is still open, so a second tap does not open a second form.
  if (configDialog() != 0) return;
  // Only an edit records its list position. For an add, editIndex keeps whatever it held before.
  if (event.item) state()->editIndex = event.index;
  state()->notesController->setText(QString());
  // With no item, the form gets a default-constructed PhotoshopItem and isNew is true. isDefault
  // passes through only for an edit, so an add is never treated as the current installation.
  auto* dialog = new PSConfigDialog(this, state(), event.item.value_or(PhotoshopItem{}), event.item && event.isDefault,
                                    !event.item.has_value());
  // With clickDismiss false, a click outside does not close the form. The returned id is what
  // configDialog() and finishDialog() work with.
  configDialog_ = UIX::of().showDialog(dialog, /*clickDismiss=*/false);
}

QCoro::Task<void> PhotoShopSettingBloc::_SaveAddPSconfig(const SaveAddConfigEvent& event, Emitter out) {
  PhotoshopItem item = event.item;
  if (!item.name.isEmpty()) item.name = event.notes;
  PhotoshopSettingManager& m = manager();
  // For a new entry, every path the manager already holds counts as a duplicate, with no exemption
  // like the edit check's.
  const auto held = [&m](const QString& path) { return m.checkPsExist(path); };
  if (!FilePickerUtils::checkPSExecutable(item.path, true, m.os(), held)) co_return;
  // add reports success as a bool, which chooses between closing the form and the failure toast
  // below.
  auto adding = m.add(event.isDefault, item);
  const bool saved = co_await std::move(adding);
  if (out.isDone()) co_return;
  if (!saved) {
    // The dialog stays open with what was typed, so the designer can try again.
    UIX::of().showToast(I18N::text(l10n::LangKey::modify_fail));
    co_return;
  }
  finishDialog();
  refresh();
}

QCoro::Task<void> PhotoShopSettingBloc::_SaveModifyPSconfig(const SaveModifyConfigEvent& event, Emitter out) {
  LogX::d(QStringLiteral("默认") + (event.isDefault ? QStringLiteral("true") : QStringLiteral("false")));
  PhotoshopItem item = event.item;
  PhotoshopSettingManager& m = manager();
  // A new path is held to the rules of a new installation, and its folder and program name follow it.
  if (item.path != event.original.path) {
    if (!checkEditedPath(item.path, event.original)) co_return;
    // formatPSConfig works on a scratch copy, and only path, dir and exec are copied back, so the
    // typed name and every other field of item are kept.
    PhotoshopItem derived = item;
    m.formatPSConfig(derived);
    item.path = derived.path;
    item.dir = derived.dir;
    item.exec = derived.exec;
  }
  // A throw from modify keeps the form open; a normal return counts as success.
  try {
    auto modifying = m.modify(item, event.original);
    co_await std::move(modifying);
  } catch (const std::exception& e) {
    // The dialog stays open with the edit, so the user can try again.
    LogX::e(QStringLiteral("修改 PS 配置失败：") + errorText(e));
    co_return;
  }
  if (out.isDone()) co_return;
  // Launched without being awaited, so the form closes and the list reloads while the current-use
  // change runs. checkCurrentUse does nothing unless the form was opened for the current
  // installation.
  base::launch(checkCurrentUse(event.isDefault, item), QStringLiteral("keeping the current Photoshop in step"));
  finishDialog();
  reloadList();
  refresh();
}

// Pairs the edited item's possibly new name with state()->editIndex, the position recorded when
// the edit form opened.
QCoro::Task<void> PhotoShopSettingBloc::checkCurrentUse(bool isDefault, PhotoshopItem item) {
  if (!isDefault) co_return;
  auto changing = manager().changeCurrentUse(item.name, state()->editIndex);
  co_await std::move(changing);
}

QCoro::Task<void> PhotoShopSettingBloc::_changeCurrentUse(const ChangeCurrentEvent& event, Emitter out) {
  auto changing = manager().changeCurrentUse(event.name, event.index);
  co_await std::move(changing);
  if (out.isDone()) co_return;
  refresh();
}

void PhotoShopSettingBloc::_delete(const DeleteEvent& event, Emitter) {
  // The bloc may close before the confirmation is answered, so the callback holds a QPointer and
  // checks both that the bloc exists and that it is not closed.
  const QPointer<PhotoShopSettingBloc> self(this);
  // Index and item are captured by value because the event is gone by the time the user confirms.
  dialogs::TipDialogWidgets::showDeletePSDialog([self, index = event.index, item = event.item] {
    if (self && !self->isClosed())
      base::launch(self->deleteConfirmed(index, item), QStringLiteral("deleting a Photoshop"));
  });
}

QCoro::Task<void> PhotoShopSettingBloc::deleteConfirmed(int index, PhotoshopItem item) {
  LogX::d(QStringLiteral("默认") + QString::number(index));
  // The guard is taken before the await. If the bloc dies during delete_, nothing after it touches
  // the bloc.
  const base::LifetimeGuard alive = guard();
  auto deleting = manager().delete_(index, item);
  co_await std::move(deleting);
  if (!alive) co_return;
  reloadList();
  finishDialog();
  refresh();
}

void PhotoShopSettingBloc::reloadList() {
  // Does nothing until the list has put its controller into the state; resetData runs detached.
  if (const auto& list = state()->listController)
    base::launch(list->resetData(), QStringLiteral("reloading the Photoshop list"));
}

void PhotoShopSettingBloc::finishDialog() {
  state()->notesController->setText(QString());
  // The id is reset even if closeDialog is skipped, so configDialog() and the add guard see no
  // form afterwards.
  if (configDialog_ != 0) UIX::of().closeDialog(configDialog_);
  configDialog_ = 0;
}

}  // namespace ps_setting
