#pragma once

#include <memory>
#include <vector>

#include <QPointer>
#include <QScrollArea>
#include <QWidget>

#include "app/tool_windows/art_merge/style_panel/more_style_bloc.h"
#include "foundation/router_wrapper/route_settings.h"

class QHBoxLayout;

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
  // The window's generation moves on the window's bloc, not on this panel's: its button follows it.
  void followGeneration();
  void renderLeft(const QList<ImageListItem>& history, const MoreStyleState& state);
  void renderRight(const MoreStyleState& state);
  QWidget* historyList();
  void buildRecordTiles(int upTo);
  void continueRecordTiles(int strip);
  QWidget* getHistoryItem(const ImageListItem& item, int index, const MoreStyleState& state);
  bool generationRefuses() const;

  ai_base::BaseAIBloc* windowBloc_;
  router_wrapper::RouteSettings settings_;
  std::unique_ptr<MoreStyleBloc> bloc_;
  // Each part is replaced only when what it shows changes: the panel is drawn again whenever the
  // window's placements, records or generation progress change, and a control built anew between a
  // press and its release would lose the tap.
  QPointer<QWidget> tabBar_;
  QString tabBarKey_;
  QHBoxLayout* bodyRow_ = nullptr;
  QPointer<QWidget> left_;
  QString leftKey_;
  QPointer<QWidget> right_;
  QString rightKey_;
  QHBoxLayout* rightRow_ = nullptr;
  QPointer<QWidget> generate_;
  QPointer<QScrollArea> recordScroll_;
  QHBoxLayout* tileRow_ = nullptr;
  // The records the strip stands for, and the tiles built for them so far (the rest follow in slices).
  QList<ImageListItem> records_;
  std::vector<QPointer<QWidget>> recordTiles_;
  std::vector<bool> recordSelected_;
  int recordStrip_ = 0;
  int recordOffset_ = 0;
};

}  // namespace art_merge
