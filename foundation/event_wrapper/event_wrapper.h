#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

#include <QObject>
#include <QPointer>

namespace event_wrapper {

// Base of every bus event. Listeners match by class, subclasses included.
struct BusEvent {
  virtual ~BusEvent() = default;
};

namespace detail {
struct Listener {
  std::function<void(const BusEvent&)> deliver;  // already filtered by class
  std::uint64_t subscribedAfter = 0;             // events sent up to this number are not delivered
  bool cancelled = false;
};
}  // namespace detail

// A listener's handle. Cancelling is idempotent and safe after the window's bus is gone.
class Subscription {
 public:
  Subscription() = default;
  void cancel();
  bool isCancelled() const { return !listener_ || listener_->cancelled; }

 private:
  friend class EventBus;
  explicit Subscription(std::shared_ptr<detail::Listener> l) : listener_(std::move(l)) {}
  std::shared_ptr<detail::Listener> listener_;
};

// The window's bus. sendEvent only queues; listeners run later on the window's event loop, in send
// order, and in subscription order for one event.
class EventBus : public QObject {
  Q_OBJECT
 public:
  EventBus();
  ~EventBus() override;

  Subscription subscribe(std::function<void(const BusEvent&)> deliver);
  void send(std::shared_ptr<const BusEvent> event);

 private:
  struct Queued {
    std::uint64_t number;
    std::shared_ptr<const BusEvent> event;
  };
  void deliverNext();
  static void deliverTo(const detail::Listener& listener, const BusEvent& event);

  std::uint64_t sent_ = 0;
  std::deque<Queued> queue_;
  std::vector<std::shared_ptr<detail::Listener>> listeners_;
};

EventBus& bus();

template <class T>
Subscription registerGlobalEvent(std::function<void(const T&)> onEvent) {
  static_assert(std::is_base_of_v<BusEvent, T>, "bus events derive from event_wrapper::BusEvent");
  if (!onEvent) return bus().subscribe(nullptr);
  return bus().subscribe([fn = std::move(onEvent)](const BusEvent& e) {
    if (auto* typed = dynamic_cast<const T*>(&e)) fn(*typed);
  });
}

template <class T>
void sendEvent(T event) {
  static_assert(std::is_base_of_v<BusEvent, T>, "bus events derive from event_wrapper::BusEvent");
  bus().send(std::make_shared<const T>(std::move(event)));
}

inline void sendEvent(std::shared_ptr<const BusEvent> event) { bus().send(std::move(event)); }

}  // namespace event_wrapper
