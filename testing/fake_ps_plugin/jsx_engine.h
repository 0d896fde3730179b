#pragma once

#include <QString>

class QJSEngine;

namespace fake_ps_plugin {

// Loads the app's bundled scripts into `engine` the way its base script (ps.jsx) includes them, in
// the order of its #include lines, so the stand-in runs the very functions Photoshop would. False,
// with `error` saying why, when a script is not bundled or does not load.
bool loadProductScripts(QJSEngine& engine, QString* error);

}  // namespace fake_ps_plugin
