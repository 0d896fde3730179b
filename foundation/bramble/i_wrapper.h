#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "foundation/base/type_name.h"
#include "foundation/event_wrapper/event_wrapper.h"

namespace bramble {

// Records the bus subscriptions a component makes so it can drop all of them at once when it
// goes away. A listener usually captures its owner, so the record is also cancelled when the
// owner is destroyed: a forgotten release() must not leave a listener pointing at freed memory.
class IWrapper {
 public:
  using SubscriptionList = std::vector<event_wrapper::Subscription>;
  using SubscriptionMap = std::vector<std::pair<std::string, SubscriptionList>>;

  IWrapper() = default;
  // Subscriptions belong to the object that made them: a copy (a cloned state) starts with none,
  // and assigning leaves the target's own record alone.
  IWrapper(const IWrapper&) {}
  IWrapper& operator=(const IWrapper&) { return *this; }
  virtual ~IWrapper();

  // Subscribes like event_wrapper::registerGlobalEvent and records the subscription under T's name.
  template <class T>
  event_wrapper::Subscription registerEvent(std::function<void(const T&)> onEvent) {
    auto subscription = event_wrapper::registerGlobalEvent<T>(std::move(onEvent));
    record(std::string(base::TypeName<T>::value), subscription);
    return subscription;
  }

  // Cancels every recorded subscription, class by class in first-subscription order and each
  // class's list in its order, then forgets them.
  void unregisterAllEvents();
  virtual void release();

  // Per event class name, in the order the classes were first subscribed.
  const SubscriptionMap& subscriptions() const { return subscriptions_; }

 private:
  void record(std::string name, const event_wrapper::Subscription& subscription);

  SubscriptionMap subscriptions_;
};

}  // namespace bramble
