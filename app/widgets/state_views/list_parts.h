#pragma once

#include <functional>
#include <optional>

#include <QWidget>

#include "foundation/widget_collections/refresh_controller.h"

namespace widgets {

// The pull-down header every list hands to its pull-to-refresh control: the "pull to refresh"
// text on a transparent box. Pulling is off in every list, so it is never on screen.
QWidget* buildPullRefreshHeader();

// The load-more footer for a status; a failed load offers a tap that runs `onRetry`.
QWidget* buildLoadMoreFooter(std::optional<widget_collections::LoadStatus> status, std::function<void()> onRetry);

}  // namespace widgets
