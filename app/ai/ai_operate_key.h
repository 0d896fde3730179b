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

QString aiOperateKeyName(AIOperateKey key);
std::optional<AIOperateKey> aiOperateKeyFromName(const QString& name);
