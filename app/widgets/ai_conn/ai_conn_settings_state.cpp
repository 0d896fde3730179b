/*
 * Reads the dialog's route arguments into its own copy of the entry, and answers small values
 * derived from the entry and the host field.
 */
#include "app/widgets/ai_conn/ai_conn_settings_state.h"

#include <exception>

#include "foundation/log_wrapper/log_x.h"

AiConnSettingsState::AiConnSettingsState()
    : hostText(std::make_shared<widgets::TextEditController>()),
      nicknameText(std::make_shared<widgets::TextEditController>()) {}

QString AiConnSettingsState::engineWord() const { return entity ? entity->engine : QString(); }

std::optional<QString> AiConnSettingsState::entityHost() const {
  if (!entity || !entity->stableDiffusionCfg) return std::nullopt;
  // An entry without Stable Diffusion settings has no host.
  return entity->stableDiffusionCfg->host;
}

QString AiConnSettingsState::trimmedHost() const { return hostText->text().trimmed(); }

void AiConnSettingsState::readArguments(const Json& arguments) {
  // Arguments that are not a map leave the defaults: no entry and isNew false.
  if (!arguments.is_object()) {
    LogX::e(QStringLiteral("engine connection dialog: the route arguments are not a map"));
    return;
  }
  const auto isNewArg = arguments.find("isNew");
  // Only a JSON true sets isNew; a string "true" or the number 1 leaves it false.
  isNew = isNewArg != arguments.end() && isNewArg->is_boolean() && isNewArg->get<bool>();
  const auto entry = arguments.find("entity");
  if (entry == arguments.end()) {
    LogX::e(QStringLiteral("engine connection dialog: no \"entity\" in the route arguments"));
    return;
  }
  try {
    // Read from the route's JSON, so the dialog never holds the engine list's own entry.
    entity = std::make_shared<ai_engine::AIEngineItemEntity>(ai_engine::AIEngineItemEntity::fromJson(*entry));
  } catch (const std::exception& error) {
    // An unreadable entry leaves entity null, and the dialog shows its empty box.
    LogX::e(QStringLiteral("engine connection dialog: the entry does not read: ") + QString::fromUtf8(error.what()));
  }
}
