#pragma once

#include "foundation/bramble/i_event.h"

// The events of the engine connection dialog.
class AiConnSettingsEvent : public bramble::IEvent {};

class AiConnSettingsInitEvent : public AiConnSettingsEvent {};

class AiConnSettingsRefreshEvent : public AiConnSettingsEvent {};

// The connect button: tests the entry's connection and stores it when it answers.
class AiConnectEvent : public AiConnSettingsEvent {
 public:
  explicit AiConnectEvent(bool isNew = false) : isNew(isNew) {}
  bool isNew;
};

// The delete button of an edited entry.
class ConnectDelEvent : public AiConnSettingsEvent {};
