#pragma once

#include <functional>

#include <QCoroTask>

namespace base {

// Runs `work` on the shared thread pool and resumes the awaiting coroutine on its own thread; an
// exception of the work is raised there as itself (QtConcurrent alone would wrap a foreign one).
// `work` must be pure: it owns copies of what it reads and hands its result back through state it
// shares with the caller, touches no QObject and no window state, so whatever dies on the awaiting
// side while it runs cannot be reached from the worker.
QCoro::Task<void> runInWorker(std::function<void()> work);

}  // namespace base
