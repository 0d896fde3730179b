#pragma once

#include <concepts>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <utility>
#include <vector>

#include <QCoroTask>
#include <QString>

#include "foundation/base/plain_text_error.h"
#include "foundation/base/type_name.h"
#include "foundation/bramble/bloc_base.h"
#include "foundation/bramble/emitter.h"
#include "foundation/bramble/i_event.h"
#include "foundation/bramble/i_state.h"
#include "foundation/bramble/readable_type_name.h"

namespace bramble {

namespace detail {
template <class F>
struct MemberOwner;
template <class R, class C, class... A>
struct MemberOwner<R (C::*)(A...)> {
  using type = C;
};
template <class R, class C, class... A>
struct MemberOwner<R (C::*)(A...) const> {
  using type = const C;
};

template <class E>
QString eventName() {
  if constexpr (requires { E::kTypeName; }) {
    return QString::fromUtf8(base::TypeName<E>::value.data(), static_cast<qsizetype>(base::TypeName<E>::value.size()));
  } else {
    return readableTypeName(typeid(E));
  }
}
}  // namespace detail

// A bloc: events in, states out, one current state.
//
// add() queues an event; it is handled on a later turn of the event loop, events in the order they
// were added. Each event class has one handler (on<E>), which also receives the events of E's
// subclasses. A handler is a plain function or a coroutine returning QCoro::Task<void>; handlers
// start in arrival order and do not wait for each other, so a new event's handler runs while an
// earlier one awaits. A handler's exception is logged, never lost and never fatal.
template <class EventBase, class State>
class IBloc : public BlocBase, private detail::StateSink<State> {
  static_assert(std::is_base_of_v<IEvent, EventBase>, "bloc events derive from bramble::IEvent");
  static_assert(std::is_base_of_v<IState, State>, "bloc states derive from bramble::IState");

 public:
  using EventType = EventBase;
  using StateType = State;
  using StatePtr = std::shared_ptr<State>;

  explicit IBloc(StatePtr initialState, QObject* parent = nullptr) : BlocBase(parent), state_(std::move(initialState)) {
    if (!state_) throw base::PlainTextError(QStringLiteral("a bloc needs a first state"));
  }
  ~IBloc() override { markDead(); }

  const StatePtr& state() const { return state_; }

  // Queues `event`; dropped once the bloc has closed.
  void add(std::shared_ptr<const EventBase> event) {
    if (isClosed() || !event) return;
    pending_.push_back(std::move(event));
    post([this] { startNext(); });
  }
  template <class E>
  requires std::derived_from<E, EventBase>
  void add(E event) { add(std::shared_ptr<const EventBase>(std::make_shared<const E>(std::move(event)))); }

 protected:
  // Registers the handler of event class E: a callable taking (const E&, Emitter<State>), or a
  // member function of the bloc with that signature. Returns void or QCoro::Task<void>.
  // The event and the handler object stay alive until the handler ends.
  template <class E, class F>
  void on(F handler) {
    static_assert(std::is_base_of_v<EventBase, E>, "on<E>: E derives from the bloc's event base");
    if constexpr (std::is_member_function_pointer_v<F>) {
      auto* owner = static_cast<typename detail::MemberOwner<F>::type*>(this);
      addHandler<E>([owner, handler](const E& event, Emitter<State> emitter) {
        return std::invoke(handler, owner, event, std::move(emitter));
      });
    } else {
      addHandler<E>(std::move(handler));
    }
  }

 private:
  struct Handler {
    std::type_index type;
    QString name;
    std::function<bool(const EventBase&)> accepts;
    // Runs a plain handler to its end (empty result) or starts a coroutine handler (its task).
    std::function<std::optional<QCoro::Task<void>>(const EventBase&, Emitter<State>)> start;
  };

  template <class E, class F>
  void addHandler(F fn) {
    using Result = std::invoke_result_t<F&, const E&, Emitter<State>>;
    static_assert(std::is_void_v<Result> || std::is_same_v<Result, QCoro::Task<void>>,
                  "a bloc handler returns void or QCoro::Task<void>");
    for (const auto& h : handlers_) {
      if (h->type == std::type_index(typeid(E))) {
        throw base::PlainTextError(QStringLiteral("on<%1> was called more than once").arg(detail::eventName<E>()));
      }
    }
    auto entry = std::make_shared<Handler>(
        Handler{std::type_index(typeid(E)), detail::eventName<E>(),
                [](const EventBase& event) { return dynamic_cast<const E*>(&event) != nullptr; },
                [fn = std::move(fn)](const EventBase& event,
                                     Emitter<State> emitter) mutable -> std::optional<QCoro::Task<void>> {
                  const auto& typed = static_cast<const E&>(event);
                  if constexpr (std::is_void_v<Result>) {
                    fn(typed, std::move(emitter));
                    return std::nullopt;
                  } else {
                    return fn(typed, std::move(emitter));
                  }
                }});
    handlers_.push_back(std::move(entry));
  }

  void startNext() {
    if (pending_.empty()) return;
    std::shared_ptr<const EventBase> event = std::move(pending_.front());
    pending_.pop_front();

    // A handler may close or delete the bloc, or register another handler: work from a snapshot
    // and stop as soon as the bloc is gone.
    const auto snapshot = handlers_;
    const auto alive = guard();
    bool handled = false;
    for (const auto& handler : snapshot) {
      if (!handler->accepts(*event)) continue;
      handled = true;
      const QString what = QStringLiteral("handler of %1").arg(handler->name);
      try {
        auto task = handler->start(*event, Emitter<State>(this, alive));
        if (task) detail::finishHandler(std::move(*task), event, handler, what);
      } catch (...) {
        detail::reportHandlerFailure(what, std::current_exception());
      }
      if (!alive) return;
    }
    if (!handled) {
      detail::reportHandlerFailure(
          QStringLiteral("bloc event %1").arg(detail::readableTypeName(typeid(*event))),
          std::make_exception_ptr(base::PlainTextError(QStringLiteral("no handler is registered for it"))));
    }
  }

  void acceptState(StatePtr next) override {
    if (!next) throw base::PlainTextError(QStringLiteral("a bloc cannot emit an empty state"));
    state_ = std::move(next);
    emit stateChanged();
  }

  void dropPendingEvents() override { pending_.clear(); }

  StatePtr state_;
  std::deque<std::shared_ptr<const EventBase>> pending_;
  std::vector<std::shared_ptr<Handler>> handlers_;
};

}  // namespace bramble
