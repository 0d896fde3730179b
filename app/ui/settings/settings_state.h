#pragma once

#include "foundation/bramble/i_state.h"

// The settings screen reads everything it shows afresh at each drawing; its state is only the view
// status and the route settings.
class SettingsState : public bramble::CloneableState<SettingsState> {};
