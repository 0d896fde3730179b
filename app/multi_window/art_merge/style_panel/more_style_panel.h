#pragma once

#include <QWidget>

#include "foundation/router_wrapper/route_settings.h"

namespace ai_base {
class BaseAIBloc;
}

namespace art_merge {

// The band along the bottom of the style-fusion window: the style and record tabs, the quick style
// strip, the advanced dialog's button and the generate button. It reaches the window only through
// the window's bloc, the window's event bus and the art-style manager.
class MoreStylePanel : public QWidget {
  Q_OBJECT
 public:
  MoreStylePanel(ai_base::BaseAIBloc* windowBloc, const router_wrapper::RouteSettings& settings,
                 QWidget* parent = nullptr);
  ~MoreStylePanel() override;

 private:
  ai_base::BaseAIBloc* windowBloc_;
  router_wrapper::RouteSettings settings_;
};

}  // namespace art_merge
