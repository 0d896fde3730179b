#pragma once

#include <QString>

namespace ai_engine {

// The user folder as the window's assets manager knows it; before the assets manager is registered and
// initialised, the same folder as every other store of the user folder.
QString aiEngineUsrPath();

}  // namespace ai_engine
