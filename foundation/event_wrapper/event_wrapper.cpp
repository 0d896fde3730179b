#include "foundation/event_wrapper/event_wrapper.h"

#include <algorithm>

#include "foundation/base/window_scope.h"
#include "foundation/log_wrapper/log_x.h"

namespace event_wrapper {

void Subscription::cancel() {
  if (listener_) listener_->cancelled = true;
}

EventBus::EventBus() = default;

EventBus::~EventBus() {
  // Outstanding handles keep their listener records; mark them so a later cancel is harmless.
  for (auto& l : listeners_) l->cancelled = true;
}

Subscription EventBus::subscribe(std::function<void(const BusEvent&)> deliver) {
  auto listener = std::make_shared<detail::Listener>();
  listener->deliver = std::move(deliver);
  listener->subscribedAfter = sent_;
  if (listener->deliver) listeners_.push_back(listener);
  return Subscription(listener);
}

void EventBus::send(std::shared_ptr<const BusEvent> event) {
  if (!event) return;
  queue_.push_back({++sent_, std::move(event)});
  QMetaObject::invokeMethod(this, &EventBus::deliverNext, Qt::QueuedConnection);
}

void EventBus::deliverNext() {
  if (queue_.empty()) return;
  Queued item = std::move(queue_.front());
  queue_.pop_front();

  listeners_.erase(std::remove_if(listeners_.begin(), listeners_.end(), [](const auto& l) { return l->cancelled; }),
                   listeners_.end());
  // A listener may subscribe or cancel while we deliver; iterate over a snapshot and re-check each.
  const auto snapshot = listeners_;
  QPointer<EventBus> self(this);
  for (const auto& l : snapshot) {
    if (l->cancelled || l->subscribedAfter >= item.number) continue;
    deliverTo(*l, *item.event);
    if (!self) return;
  }
}

void EventBus::deliverTo(const detail::Listener& listener, const BusEvent& event) {
  // One failing listener must neither end the window (the exception would leave the event loop)
  // nor keep the event from the listeners after it.
  try {
    listener.deliver(event);
  } catch (const std::exception& e) {
    LogX::e(QStringLiteral("event listener failed: %1").arg(QString::fromUtf8(e.what())));
  } catch (...) {
    LogX::e(QStringLiteral("event listener failed with an unknown error"));
  }
}

EventBus& bus() {
  struct Holder {
    EventBus bus;
  };
  return base::WindowScope::current().slot<Holder>().bus;
}

}  // namespace event_wrapper
