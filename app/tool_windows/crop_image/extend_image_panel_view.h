#pragma once

#include <map>
#include <memory>

#include <QPlainTextEdit>
#include <QPointer>
#include <QWidget>

#include "app/tool_windows/crop_image/crop_image_bloc.h"
#include "app/tool_windows/crop_image/extend_image_panel_bloc.h"

class QHBoxLayout;
class QScrollArea;
class QStackedLayout;
class QVariantAnimation;

namespace crop_image {

class PromptBox;

// The lower strip of the canvas-extension window: the settings tab (prompt box, advanced settings,
// generate) and the history tab (the strip of earlier results and the insert button). It owns its own
// bloc and acts on the window through the window's bloc.
class ExtendImagePanelView : public QWidget {
  Q_OBJECT
 public:
  ExtendImagePanelView(CropImageBloc* parentBloc, QWidget* parent = nullptr);
  ~ExtendImagePanelView() override;

  ExtendImagePanelBloc* bloc() const { return bloc_.get(); }
  // The window state the window view drew last; the panel reads its tab from it.
  void setParentState(std::shared_ptr<CropImageState> state);
  void refresh();
  int getCurrentState() const;
  // The strip's target of its arrows, and the strip's scroll position.
  double historyOffset() const { return historyOffset_; }
  QScrollArea* historyStrip() const { return strip_; }
  void arrowFunc(bool left);

 private:
  void render();
  QWidget* buildSettings();
  QWidget* buildHistory();
  void syncTiles();

  CropImageBloc* parentBloc_;
  std::shared_ptr<CropImageState> parentState_;
  std::unique_ptr<ExtendImagePanelBloc> bloc_;
  std::shared_ptr<ExtendImagePanelState> state_;

  QPointer<QWidget> tabBar_;
  QString tabBarKey_;
  QHBoxLayout* tabRow_ = nullptr;
  QStackedLayout* pages_ = nullptr;
  PromptBox* promptBox_ = nullptr;
  QHBoxLayout* generateRow_ = nullptr;
  QPointer<QWidget> generateButton_;
  QHBoxLayout* insertRow_ = nullptr;
  QPointer<QWidget> insertButton_;
  QString insertKey_;
  QScrollArea* strip_ = nullptr;
  QWidget* tiles_ = nullptr;
  QString tilesSignature_;
  // Each record's tile by the record's id, made once.
  std::map<QString, QPointer<QWidget>> recordTiles_;
  // The running generation's tile at the strip's start; none when idle.
  QPointer<QWidget> generatingTile_;
  double historyOffset_ = 0;
  QVariantAnimation* scroll_ = nullptr;
};

}  // namespace crop_image
