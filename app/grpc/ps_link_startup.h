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

// Starts gRPC itself (its shared queue and threads, about 10 ms) on a worker thread, once per process.
// A tool window's first call otherwise pays for that on its UI thread, and that call is often the usage
// log made just as a result arrives and is drawn. A window asks for this once its page is shown, so its
// opening is not slowed; a call made meanwhile waits only for the rest of the start.
void prepareGrpcInBackground();

}  // namespace ps_link
