#include "app/ai_engine/panel/enum_ai_state.h"

#include <array>

namespace {
constexpr std::array<const char*, 6> kPanelStateNames = {"Normal",     "GetImage",  "PushImage",
                                                         "Generating", "Uploading", "Sorting"};
}  // namespace

QString enumAIStateText(EnumAIState state) {
  return QStringLiteral("EnumAIState.") + QString::fromLatin1(kPanelStateNames.at(static_cast<size_t>(state)));
}
