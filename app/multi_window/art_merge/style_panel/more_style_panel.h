#pragma once

#include <memory>

#include <QPointer>
#include <QScrollArea>
#include <QWidget>

#include "app/multi_window/art_merge/style_panel/more_style_bloc.h"
#include "foundation/router_wrapper/route_settings.h"

namespace ai_base {
class BaseAIBloc;
}

namespace art_merge {

// The band along the bottom of the style-fusion window: the style and record tabs, the quick style
// strip or the strip of fusion records, and on the right the advanced button with the generate
// button, or the insert button. It reaches the window only through the window's bloc, the window's
// event bus and the art-style manager.
class MoreStylePanel : public QWidget {
  Q_OBJECT
 public:
  MoreStylePanel(ai_base::BaseAIBloc* windowBloc, const router_wrapper::RouteSettings& settings,
                 QWidget* parent = nullptr);
  ~MoreStylePanel() override;

  MoreStyleBloc* bloc() const { return bloc_.get(); }
  // The record strip's scroll area; null while the styles tab shows.
  QScrollArea* recordScroll() const { return recordScroll_; }
  // Scrolls the record strip one step towards `right`, animated.
  void scrollRecords(bool right);
  void showAdvanceDialog();
  void tapInsert();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void render();
  QWidget* panelRight(const MoreStyleState& state);
  QWidget* historyList(const QList<ImageListItem>& history, const MoreStyleState& state);
  QWidget* getHistoryItem(const ImageListItem& item, int index, const MoreStyleState& state);
  bool generationRefuses() const;

  ai_base::BaseAIBloc* windowBloc_;
  router_wrapper::RouteSettings settings_;
  std::unique_ptr<MoreStyleBloc> bloc_;
  QPointer<QWidget> tabBar_;
  QString tabBarKey_;
  QPointer<QWidget> content_;
  QPointer<QScrollArea> recordScroll_;
  int recordOffset_ = 0;
};

}  // namespace art_merge
