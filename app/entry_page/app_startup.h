#pragma once

#include <QCoroTask>
#include <QStringList>

// Start-up of one window process: the main window, or a tool window from its command line.
namespace app_startup {

QCoro::Task<void> main(QStringList args);
QCoro::Task<bool> runSubApp(QStringList args);
QCoro::Task<bool> debugRunSubApp();
QCoro::Task<void> runMainApp();
QCoro::Task<void> initApp();
QCoro::Task<void> initSubApp();

}  // namespace app_startup
