#include "app/multi_window/art_merge/style_panel/more_style_panel.h"

#include "app/multi_window/ai_base/base_ai_bloc.h"

namespace art_merge {

MoreStylePanel::MoreStylePanel(ai_base::BaseAIBloc* windowBloc, const router_wrapper::RouteSettings& settings,
                               QWidget* parent)
    : QWidget(parent), windowBloc_(windowBloc), settings_(settings) {}

MoreStylePanel::~MoreStylePanel() = default;

}  // namespace art_merge
