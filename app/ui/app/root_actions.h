#pragma once

#include <QString>

// What the main window's start-up and login screens do alike.
namespace root_actions {

// A usage event through the window's usage log; dropped with a warning before the log exists.
void sendAppUsage(const QString& event, const QString& value = QString());
// Opens a route above the current page without waiting for it to be left; the page stays beneath.
void pushRoute(const QString& name);
// Provisions the Photoshop scripts in the background; its failure does not reach the caller.
void startScriptProvisioning();

}  // namespace root_actions
