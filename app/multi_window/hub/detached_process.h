#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace multi_window {

// The descriptor number a passed descriptor has in the started process.
inline constexpr int kPassedDescriptor = 3;

// Starts `program` with `arguments` and exactly `environment`, in a session of its own, so that it
// lives on whatever becomes of the process that started it. Answers the process id, or -1 with the
// reason in `error`.
//
// On Unix this spawns without copying the caller: QProcess::startDetached forks the whole main window
// twice, which cost every tool window some 10 ms before its program even ran. The started process is
// reaped when it ends, so none lingers as a zombie.
//
// `passedFd`, when not -1, is handed to the process as its kPassedDescriptor (Unix only).
qint64 startDetachedProcess(const QString& program, const QStringList& arguments,
                            const QProcessEnvironment& environment, QString* error, int passedFd = -1);

}  // namespace multi_window
