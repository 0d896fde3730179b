#pragma once

#include <functional>
#include <memory>

#include <QCoroTask>
#include <QString>

#include "app/tool_windows/art_merge/style_panel/more_style_event.h"
#include "app/tool_windows/art_merge/style_panel/more_style_state.h"
#include "foundation/bramble/i_bloc.h"
#include "foundation/event_wrapper/event_wrapper.h"
#include "foundation/router_wrapper/route_settings.h"

namespace multi_window {
class WindowController;
}

namespace art_merge {

// The style panel's logic: the categories and the first category's styles, the current engine's
// art-fusion settings, the two strengths and the model of the advanced dialog, the style sheet's
// opening and closing, the panel tab, and placing a chosen fusion record into Photoshop. It never
// generates; the window's bloc reads what this one leaves in the art-style manager.
class MoreStyleBloc : public bramble::IBloc<MoreStyleEvent, MoreStyleState> {
 public:
  // Opens the style sheet over the panel; the sheet calls closeModal when it closes, however it closes.
  using SheetOpener = std::function<void(MoreStyleBloc& bloc)>;

  explicit MoreStyleBloc(const router_wrapper::RouteSettings& settings);
  ~MoreStyleBloc() override;

  void refresh() override { add(MoreStyleRefreshEvent{}); }
  void setSheetOpener(SheetOpener opener) { sheetOpener_ = std::move(opener); }
  void closeModal();
  QCoro::Task<void> onDoInsertPsEvent(std::shared_ptr<multi_window::WindowController> windowController);

  // The range toast of a typed value: whole bounds when the step is 1, else decimals.
  static QString rangeText(double min, double max, double step);
  // A strength as its field shows it: "200", "1.0", "0.1".
  static QString strengthText(AdvancedInputType type, double value);
  static void sendAdvancedChanged();

 private:
  QCoro::Task<void> _init(const MoreStyleInitEvent& event, bramble::Emitter<MoreStyleState> emitter);
  void _onRefresh(const MoreStyleRefreshEvent& event, bramble::Emitter<MoreStyleState> emitter);
  void _changePanel(const ChangePanelEvent& event, bramble::Emitter<MoreStyleState> emitter);
  void _customStylePic(const CustomStylePicEvent& event, bramble::Emitter<MoreStyleState> emitter);
  void _sliderChange(const SliderEvent& event, bramble::Emitter<MoreStyleState> emitter);
  void _inputChange(const InputChangedEvent& event, bramble::Emitter<MoreStyleState> emitter);
  void _upDownChange(const UpDownButtonEvent& event, bramble::Emitter<MoreStyleState> emitter);
  void _selectModelType(const SelectModelTypeEvent& event, bramble::Emitter<MoreStyleState> emitter);
  void _showModal();
  void _setInitPic(const QString& url, const PicItem& item);
  // Stores a strength in the settings entry (when there is one) and in the manager.
  void store(AdvancedInputType type, double value);
  void finish();

  SheetOpener sheetOpener_;
};

}  // namespace art_merge
