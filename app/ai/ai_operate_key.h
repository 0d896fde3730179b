#pragma once

#include <QString>
#include <optional>

// The operations, in declaration order.
enum class AIOperateKey {
  text_to_pic,
  repaint,
  ai_matting,
  expand_pic,
  line_draft_coloring,
  non_destructive,
  similarity_graph,
  art_fusion,
};

// The wire word, the same as the value's name: stored in JSON, keys the per-operation settings.
QString aiOperateKeyName(AIOperateKey key);
std::optional<AIOperateKey> aiOperateKeyFromName(const QString& name);

// Tolerant read of a stored word: an unknown or empty word falls back to repaint.
AIOperateKey AIOperateKeyFromString(const std::optional<QString>& word);
// "AIOperateKey.<name>", the form log lines use.
QString aiOperateKeyText(AIOperateKey key);

// The user-facing label (`value`) needs the language tables, so it and the label look-up live with the
// engines (app/ai_engine/ai_operate_key_label.h); only the wire word is here.
struct AIOperateKeyExtension {
  static QString name(AIOperateKey key) { return aiOperateKeyName(key); }
};
