#include "app/ai/ai_operate_key.h"

#include <array>

namespace {
constexpr std::array<const char*, 8> kNames = {
    "text_to_pic",         "repaint",         "ai_matting",       "expand_pic",
    "line_draft_coloring", "non_destructive", "similarity_graph", "art_fusion"};
}

QString aiOperateKeyName(AIOperateKey key) { return QString::fromLatin1(kNames.at(static_cast<size_t>(key))); }

std::optional<AIOperateKey> aiOperateKeyFromName(const QString& name) {
  for (size_t i = 0; i < kNames.size(); ++i)
    if (name == QLatin1String(kNames[i])) return static_cast<AIOperateKey>(i);
  return std::nullopt;
}

AIOperateKey AIOperateKeyFromString(const std::optional<QString>& word) {
  if (!word) return AIOperateKey::repaint;
  return aiOperateKeyFromName(*word).value_or(AIOperateKey::repaint);
}

QString aiOperateKeyText(AIOperateKey key) { return QStringLiteral("AIOperateKey.") + aiOperateKeyName(key); }
