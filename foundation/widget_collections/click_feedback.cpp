#include "foundation/widget_collections/click_feedback.h"

#include "foundation/base/window_scope.h"

namespace widget_collections {
namespace {
struct ClickPlayer {
  ClickFeedback::Player player;
};
}  // namespace

void ClickFeedback::play() {
  // Feedback is a nicety: a tap outside any window scope still works, silently.
  if (!base::WindowScope::hasCurrent()) return;
  const auto& player = base::WindowScope::current().slot<ClickPlayer>().player;
  if (player) player();
}

void ClickFeedback::setPlayer(Player player) {
  base::WindowScope::current().slot<ClickPlayer>().player = std::move(player);
}

}  // namespace widget_collections
