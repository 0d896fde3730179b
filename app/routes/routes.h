#pragma once

namespace Routes {
// The main window's route table: "splash", "index", "login".
void initRoutes();
}  // namespace Routes
