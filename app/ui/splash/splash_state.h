#pragma once

#include "foundation/bramble/i_state.h"

class SplashState : public bramble::CloneableState<SplashState> {
 public:
  // The last progress value, 0 to 99, shown as a percentage.
  int progress = 0;
};
