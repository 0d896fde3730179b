/*
 * Gives each window its own PsEventDataProvider in a slot of the current WindowScope. The base
 * class answers defaults: not generating, empty lists, an empty params object and the text_to_pic
 * operation, and its usage log drops every event.
 */
#include "app/grpc/ps_event_data_provider.h"

#include "app/ai/ai_operate_key.h"
#include "foundation/base/window_scope.h"

namespace ps_link {
namespace {
struct ProviderSlot {
  std::shared_ptr<PsEventDataProvider> provider;
};
}  // namespace

bool PsEventDataProvider::isAIGenerating() const { return false; }

Json PsEventDataProvider::mixStyleList() const { return Json::array(); }

QString PsEventDataProvider::currentAIOperate() const { return aiOperateKeyName(AIOperateKey::text_to_pic); }

Json PsEventDataProvider::promptTypeList() const { return Json::array(); }

Json PsEventDataProvider::commonParams() const { return Json::object(); }

void PsEventDataProvider::sendAliLog(const QString&, const std::optional<QString>&) {}

void PsEventDataProvider::install(std::shared_ptr<PsEventDataProvider> provider) {
  base::WindowScope::current().slot<ProviderSlot>().provider = std::move(provider);
}

PsEventDataProvider& PsEventDataProvider::current() {
  auto& slot = base::WindowScope::current().slot<ProviderSlot>();
  // The first lookup without an installed provider creates a defaults instance, so the returned
  // reference is never null; a later install replaces it.
  if (!slot.provider) slot.provider = std::make_shared<PsEventDataProvider>();
  return *slot.provider;
}

}  // namespace ps_link
