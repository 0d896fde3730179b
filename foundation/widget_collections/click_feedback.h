#pragma once

#include <functional>

namespace widget_collections {

// The platform's click sound for a completed tap. Desktop Linux has no system click sound, so
// the default player is silent; a window may install its own player (tests count the plays).
class ClickFeedback {
 public:
  using Player = std::function<void()>;

  static void play();
  // For the current window; an empty player restores the silent default.
  static void setPlayer(Player player);
};

}  // namespace widget_collections
