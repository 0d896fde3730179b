#pragma once

#include <optional>

#include <QRect>
#include <QString>

#include "foundation/base/json.h"

namespace fake_ps_plugin {

// Where the product's own placing script puts a picture for this configuration record: the script's
// lumetraPlacement from the bundled scripts, run by a JavaScript engine, so that the stand-in and
// the script cannot drift apart. None when the script says nowhere; `error` (when given) then tells
// why if the script itself failed rather than answered null. Safe on any thread: each call has an
// engine of its own.
std::optional<QRect> scriptPlacement(const Json& config, QString* error = nullptr);

}  // namespace fake_ps_plugin
