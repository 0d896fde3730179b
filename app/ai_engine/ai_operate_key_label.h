#pragma once

#include <optional>

#include <QString>

#include "app/ai/ai_operate_key.h"

namespace ai_engine {

// The label the user is shown for an operation, in the window's current language. Style fusion is
// labelled with the "art_merge" text; every other operation with the text of its own word.
QString aiOperateKeyValue(AIOperateKey key);

// Maps a label chosen in the operation picker back to its operation. Only the offered operations are
// considered, and only labels of the current language match.
std::optional<AIOperateKey> getAIOperateIndex(const QString& label);

}  // namespace ai_engine
