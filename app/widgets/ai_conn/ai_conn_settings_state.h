#pragma once

#include <memory>

#include <QString>

#include "app/ai_engine/abs_ai_engine.h"
#include "app/ai_engine/ai_engine_item_entity.h"
#include "app/widgets/text_field/text_edit_controller.h"
#include "foundation/bramble/i_state.h"

// The engine connection dialog. It edits its own copy of the route's entry: what the user types
// reaches the engine list and the engine's settings only through a successful test.
class AiConnSettingsState : public bramble::CloneableState<AiConnSettingsState> {
 public:
  AiConnSettingsState();

  // Null when the route carried no readable entry; the dialog then shows an empty box.
  std::shared_ptr<ai_engine::AIEngineItemEntity> entity;
  // Made for the entry at initialisation; it serves the same copy.
  std::shared_ptr<ai_engine::AbsAIEngine> aiEngine;
  std::shared_ptr<widgets::TextEditController> hostText;
  std::shared_ptr<widgets::TextEditController> nicknameText;
  bool isConnecting = false;
  bool isNew = false;

  // The entry's engine word, "" without an entry.
  QString engineWord() const;
  // The entry's host as stored in its connection settings, nothing without them.
  std::optional<QString> entityHost() const;
  // The host field, trimmed.
  QString trimmedHost() const;

 protected:
  void readArguments(const Json& arguments) override;
};
