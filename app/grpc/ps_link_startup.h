#pragma once

#include <QCoroTask>
#include <QString>

namespace ps_link {

// Main window start-up: creates the window secret, a channel to the plug-in's JSX service, starts
// the event server with PsEventService on eventHost:eventPort (raising when it cannot listen),
// then registers JsxClient.
QCoro::Task<void> startMainWindowPsLink(QString jsxHost, int jsxPort, QString eventHost, int eventPort);

// Tool window start-up: registers PsEvent over a channel to the main window's event server, then
// JsxClient over a channel to the plug-in; each channel is made when its client is first used. Starts
// no server.
void startToolWindowPsLink(const QString& jsxHost, int jsxPort, const QString& eventHost, int eventPort);

}  // namespace ps_link
