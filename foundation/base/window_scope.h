#pragma once

#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include <QString>

namespace base {

// Everything that exists once per window (registry, bus, store cache, logger, managers) lives in
// the current WindowScope. main() makes one first and destroys it last; tests make one per test,
// and can switch between two to play two windows in one process.
class WindowScope {
 public:
  explicit WindowScope(int windowId = 0);
  ~WindowScope();
  WindowScope(const WindowScope&) = delete;
  WindowScope& operator=(const WindowScope&) = delete;

  // The scope static accessors reach. Throws PlainTextError when no scope exists.
  static WindowScope& current();
  static bool hasCurrent();

  // Makes this scope the current one (the constructor already does) and returns the previous.
  WindowScope* makeCurrent();

  int windowId() const { return windowId_; }

  // Per-window state of a library: built on first use, destroyed with the scope in reverse order
  // of creation, so later state (that may use earlier state) goes first.
  template <class T>
  T& slot() {
    if (T* found = findSlot<T>()) return *found;
    auto made = std::make_unique<T>();
    order_.push_back(Slot{std::type_index(typeid(T)), made.get(), [](void* p) { delete static_cast<T*>(p); }});
    T* raw = made.release();
    index_.emplace(std::type_index(typeid(T)), raw);
    return *raw;
  }

  template <class T>
  T* findSlot() {
    auto it = index_.find(std::type_index(typeid(T)));
    return it == index_.end() ? nullptr : static_cast<T*>(it->second);
  }

 private:
  struct Slot {
    std::type_index type;
    void* object;
    void (*destroy)(void*);
  };

  int windowId_;
  WindowScope* previous_;
  // The vector owns the slots and keeps their creation order; the map only finds them.
  std::vector<Slot> order_;
  std::unordered_map<std::type_index, void*> index_;
};

// Where foundation code reports an error that has no caller to throw to (a failed
// fire-and-forget task). The logging library installs itself here; the default prints to stderr.
void reportError(const QString& text);
void setErrorSink(void (*sink)(const QString&));

}  // namespace base
