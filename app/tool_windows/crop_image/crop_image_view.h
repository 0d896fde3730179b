#pragma once

#include <memory>

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "app/tool_windows/crop_image/crop_image_bloc.h"
#include "app/tool_windows/frame/tool_window_page.h"
#include "app/tool_windows/frame/tool_window_view.h"

namespace crop_image {

class EditorArea;
class ExtendImagePanelView;
class GuideOverlay;
class ResultView;

// The canvas-extension window's screen: the editor area (the crop editor, or the result of a history
// record), the extension panel under it, and the first-use guide over both.
class CropImageView : public tool_frame::ToolWindowViewOf<CropImageBloc> {
  Q_OBJECT
 public:
  CropImageView(std::shared_ptr<multi_window::WindowController> controller, CropImageBloc* bloc);

  CropImageState& cropState() const { return static_cast<CropImageState&>(*state()); }
  ExtendImagePanelView* panel() const { return panel_; }
  QWidget* editor() const { return editor_; }
  ResultView* resultView() const { return result_; }
  GuideOverlay* guide() const { return guide_; }

  // The editor area's layout step: the first layout of a frame for the area's size.
  void layoutEditorIfNeeded();
  // Lays the editor out once the area's size has settled.
  void scheduleLayout();

 protected:
  void render() override;
  void onWindowResized() override;

 private:
  void renderLoadingCard();
  void placeGuide();

  QWidget* content_ = nullptr;
  EditorArea* area_ = nullptr;
  QWidget* editor_ = nullptr;
  // Always over the editor; holds the loading card while a generation runs.
  QWidget* loadingHost_ = nullptr;
  QPointer<QWidget> loadingCard_;
  ResultView* result_ = nullptr;
  ExtendImagePanelView* panel_ = nullptr;
  GuideOverlay* guide_ = nullptr;
  QTimer layoutTimer_;
};

using CropImagePage = tool_frame::ToolWindowPage<CropImageBloc, CropImageView, CropImageInitEvent>;

}  // namespace crop_image
