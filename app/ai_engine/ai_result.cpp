#include "app/ai_engine/ai_result.h"

#include <array>

namespace ai_engine {

namespace {
constexpr std::array<const char*, 6> kAiResultCodeNames = {
    "cancel", "suc", "fail", "no_controlnet", "no_controlnet_model", "upload_fail"};
}

QString aiResultCodeText(AIResultCode code) {
  return QStringLiteral("AIResultCode.") + QString::fromLatin1(kAiResultCodeNames.at(static_cast<size_t>(code)));
}

}  // namespace ai_engine
