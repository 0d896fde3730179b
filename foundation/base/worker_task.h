#pragma once

#include <functional>

#include <QCoroTask>

class QThreadPool;

namespace base {

// The pool for the product's own background work. Qt's painter and image scaler split large fills
// over Qt's global pool and wait for the pieces on the UI thread, so work that runs tens of
// milliseconds there (joining and parsing answers of MBs, rendering, hashing) held every paint behind
// it: 200 ms per frame while a page of style pictures arrived.
QThreadPool& workerPool();

// Runs `work` on the worker pool and resumes the awaiting coroutine on its own thread; an
// exception of the work is raised there as itself (QtConcurrent alone would wrap a foreign one).
// `work` must be pure: it owns copies of what it reads and hands its result back through state it
// shares with the caller, touches no QObject and no window state, so whatever dies on the awaiting
// side while it runs cannot be reached from the worker.
QCoro::Task<void> runInWorker(std::function<void()> work);

}  // namespace base
