#pragma once

#include <memory>
#include <utility>

#include "foundation/base/async.h"

namespace bramble {

template <class EventBase, class State>
class IBloc;

namespace detail {
// What an Emitter writes into; the bloc implements it.
template <class State>
class StateSink {
 public:
  virtual void acceptState(std::shared_ptr<State> next) = 0;

 protected:
  ~StateSink() = default;
};
}  // namespace detail

// Handed to every handler. It outlives its bloc: once the bloc has closed or been deleted,
// emitting does nothing and isDone() answers true. A coroutine handler checks isDone() after each
// co_await before it touches its bloc, because the page (and its bloc) may be gone by then.
template <class State>
class Emitter {
 public:
  void operator()(std::shared_ptr<State> next) const {
    if (guard_) sink_->acceptState(std::move(next));
  }
  bool isDone() const { return !guard_; }
  base::LifetimeGuard guard() const { return guard_; }

 private:
  template <class, class>
  friend class IBloc;
  Emitter(detail::StateSink<State>* sink, base::LifetimeGuard guard) : sink_(sink), guard_(std::move(guard)) {}

  detail::StateSink<State>* sink_;
  base::LifetimeGuard guard_;
};

}  // namespace bramble
