#pragma once

#include <memory>

#include <QCoroTask>

#include "app/tool_windows/frame/tool_window_bloc.h"
#include "app/tool_windows/ps_setting/photo_shop_setting_event.h"
#include "app/tool_windows/ps_setting/photo_shop_setting_state.h"
#include "app/widgets/ui_services/dialog_layer.h"
#include "foundation/router_wrapper/route_settings.h"

namespace ps_setting {

// The Photoshop settings window's logic: the installations of the window's PhotoshopSettingManager,
// added, edited, made current and deleted through the configuration dialog it opens.
class PhotoShopSettingBloc : public tool_frame::ToolWindowBloc<PhotoShopSettingEvent, PhotoShopSettingState> {
 public:
  using Emitter = bramble::Emitter<PhotoShopSettingState>;

  explicit PhotoShopSettingBloc(const router_wrapper::RouteSettings& settings);

  void refresh() override { add(PhotoShopSettingRefreshEvent{}); }

  // The configuration dialog this bloc opened, 0 when it is closed.
  DialogId configDialog() const;

  // Keeps the current name in step after the current installation was edited.
  QCoro::Task<void> checkCurrentUse(bool isDefault, photoshop::PhotoshopItem item);

 private:
  QCoro::Task<void> _init(const PhotoShopSettingInitEvent& event, Emitter out);
  void _onRefresh(const PhotoShopSettingRefreshEvent& event, Emitter out);
  void _AddOrModifyPSconfig(const AddOrModifyPSEvent& event, Emitter out);
  QCoro::Task<void> _SaveModifyPSconfig(const SaveModifyConfigEvent& event, Emitter out);
  QCoro::Task<void> _SaveAddPSconfig(const SaveAddConfigEvent& event, Emitter out);
  QCoro::Task<void> _changeCurrentUse(const ChangeCurrentEvent& event, Emitter out);
  void _delete(const DeleteEvent& event, Emitter out);

  QCoro::Task<void> deleteConfirmed(int index, photoshop::PhotoshopItem item);
  void reloadList();
  // Closes the configuration dialog and clears its name box: the end of a save or a delete.
  void finishDialog();

  DialogId configDialog_ = 0;
};

}  // namespace ps_setting
