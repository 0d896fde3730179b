#include "foundation/bramble/i_wrapper.h"

#include <algorithm>

namespace bramble {

IWrapper::~IWrapper() { unregisterAllEvents(); }

void IWrapper::record(std::string name, const event_wrapper::Subscription& subscription) {
  auto it = std::find_if(subscriptions_.begin(), subscriptions_.end(),
                         [&](const auto& entry) { return entry.first == name; });
  if (it == subscriptions_.end()) {
    subscriptions_.emplace_back(std::move(name), SubscriptionList{subscription});
  } else {
    it->second.push_back(subscription);
  }
}

void IWrapper::unregisterAllEvents() {
  // Take the record first so a listener that subscribes again while we cancel lands in a fresh map.
  SubscriptionMap taken = std::move(subscriptions_);
  subscriptions_.clear();
  for (auto& [name, list] : taken) {
    for (auto& subscription : list) subscription.cancel();
  }
}

void IWrapper::release() { unregisterAllEvents(); }

}  // namespace bramble
