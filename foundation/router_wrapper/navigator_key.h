#pragma once

namespace router_wrapper {

class Navigator;

// Reaches a window's root navigator from code that has no widget at hand. The navigator attaches
// itself; the key and the navigator forget each other whichever of them goes first.
class NavigatorKey {
 public:
  NavigatorKey() = default;
  ~NavigatorKey();
  NavigatorKey(const NavigatorKey&) = delete;
  NavigatorKey& operator=(const NavigatorKey&) = delete;

  // The attached navigator, or null.
  Navigator* currentState() const { return navigator_; }
  bool isAttached() const { return navigator_ != nullptr; }

 private:
  friend class Navigator;
  Navigator* navigator_ = nullptr;
};

}  // namespace router_wrapper
