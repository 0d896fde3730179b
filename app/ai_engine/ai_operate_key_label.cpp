#include "app/ai_engine/ai_operate_key_label.h"

#include "app/global/constants.h"
#include "app/l10n/i18n.h"

namespace ai_engine {

QString aiOperateKeyValue(AIOperateKey key) {
  if (key == AIOperateKey::art_fusion) return I18N::text(LangKey::art_merge);
  // Every operation word is also a text key; a missing one would be a table fault, not user input.
  const std::optional<LangKey> langKey = l10n::LangKeyExtension::fromName(aiOperateKeyName(key));
  return langKey ? I18N::text(*langKey) : I18N::textSpecial(aiOperateKeyName(key));
}

std::optional<AIOperateKey> getAIOperateIndex(const QString& label) {
  for (AIOperateKey key : GlobalConst::aiOperateList())
    if (aiOperateKeyValue(key) == label) return key;
  return std::nullopt;
}

}  // namespace ai_engine
