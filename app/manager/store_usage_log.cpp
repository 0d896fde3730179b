#include "app/manager/store_usage_log.h"

#include "foundation/base/window_scope.h"

namespace {
struct UsageSenderSlot {
  StoreUsageLog::Sender sender;
};
}  // namespace

void StoreUsageLog::setSender(Sender sender) {
  base::WindowScope::current().slot<UsageSenderSlot>().sender = std::move(sender);
}

void StoreUsageLog::send(const QString& event, const QString& value) {
  const auto& sender = base::WindowScope::current().slot<UsageSenderSlot>().sender;
  if (sender) sender(event, value);
}
