#pragma once

#include <exception>
#include <functional>
#include <memory>

#include <QObject>
#include <QString>

#include "foundation/base/async.h"
#include "foundation/bramble/i_wrapper.h"

namespace bramble {

// The part of every bloc that is not generic: the signal views connect to, the bus bookkeeping
// and the closed state. Pages and BaseBloc reach blocs through it.
class BlocBase : public QObject, public IWrapper {
  Q_OBJECT
 public:
  explicit BlocBase(QObject* parent = nullptr);
  ~BlocBase() override;

  // Cancels the recorded bus subscriptions first, so no bus event reaches the bloc any more, then
  // closes it: events not yet started and events added later are dropped, and emitting does
  // nothing. Handlers already running see isDone() on their emitter. Completes at once.
  // A bloc that overrides close() calls this one.
  virtual void close();
  bool isClosed() const { return !lifetime_.isAlive(); }

  // Each bloc adds its own refresh event, whose handler emits a clone of the current state.
  virtual void refresh() = 0;

  // Ends when the bloc closes or dies; outlives the bloc.
  base::LifetimeGuard guard() const { return lifetime_.guard(); }

 signals:
  void stateChanged();

 protected:
  // Runs `deliver` on a later turn of the event loop, unless the bloc is gone by then.
  void post(std::function<void()> deliver);
  virtual void dropPendingEvents() = 0;
  // Called first thing by the bloc destructors: from here on handlers see isDone() and no bus
  // listener of the bloc runs, while the rest of the bloc is torn down.
  void markDead();

 private:
  base::Lifetime lifetime_;
};

namespace detail {
// Awaits a started handler without blocking the bloc and logs what it throws. Holds `event` and
// `handler` until the handler ends, so a handler may keep references to both across co_await
// even after its bloc died.
void finishHandler(QCoro::Task<void> task, std::shared_ptr<const void> event, std::shared_ptr<const void> handler,
                   QString what);
// Logs the failure of a handler that ran to its end at once.
void reportHandlerFailure(const QString& what, std::exception_ptr error);
}  // namespace detail

}  // namespace bramble
