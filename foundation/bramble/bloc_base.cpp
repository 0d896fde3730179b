#include "foundation/bramble/bloc_base.h"

#include <QDebug>
#include <QMetaObject>

#include "foundation/base/window_scope.h"
#include "foundation/log_wrapper/log_x.h"

namespace bramble {

BlocBase::BlocBase(QObject* parent) : QObject(parent) {}

BlocBase::~BlocBase() { markDead(); }

void BlocBase::close() {
  release();
  lifetime_.end();
  dropPendingEvents();
}

void BlocBase::markDead() {
  lifetime_.end();
  unregisterAllEvents();
}

void BlocBase::post(std::function<void()> deliver) {
  // The bloc is the context object: Qt drops the call when the bloc is deleted before it runs.
  QMetaObject::invokeMethod(this, std::move(deliver), Qt::QueuedConnection);
}

namespace detail {
namespace {
void logFailure(const QString& text) {
  // A handler can outlive its window (a tool window shutting down); the console is gone then.
  if (base::WindowScope::hasCurrent()) {
    LogX::e(text);
  } else {
    qCritical().noquote() << text;
  }
}

QCoro::Task<void> driveHandler(QCoro::Task<void> running, std::shared_ptr<const void> keptEvent,
                               std::shared_ptr<const void> keptHandler, QString what) {
  try {
    co_await std::move(running);
  } catch (...) {
    reportHandlerFailure(what, std::current_exception());
  }
}
}  // namespace

void reportHandlerFailure(const QString& what, std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    logFailure(QStringLiteral("%1 failed: %2").arg(what, QString::fromUtf8(e.what())));
  } catch (...) {
    logFailure(QStringLiteral("%1 failed with an unknown error").arg(what));
  }
}

void finishHandler(QCoro::Task<void> task, std::shared_ptr<const void> event, std::shared_ptr<const void> handler,
                   QString what) {
  // Nobody awaits the driver; it ends, and frees itself, when the handler ends.
  driveHandler(std::move(task), std::move(event), std::move(handler), std::move(what));
}

}  // namespace detail

}  // namespace bramble
