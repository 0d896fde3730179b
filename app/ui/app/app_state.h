#pragma once

#include "foundation/bramble/i_state.h"

// The root has nothing of its own to show; only its view status matters.
class AppState : public bramble::CloneableState<AppState> {};
