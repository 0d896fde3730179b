#include "bench/ui_stall/peer_thread.h"

namespace ui_stall {

PeerThread::PeerThread() : anchor_(std::make_unique<QObject>()) {
  anchor_->moveToThread(&thread_);
  thread_.start();
}

PeerThread::~PeerThread() {
  // The anchor belongs to the thread: deleted there, as the thread ends.
  anchor_.release()->deleteLater();
  thread_.quit();
  thread_.wait();
}

void PeerThread::run(const std::function<void()>& work) {
  QMetaObject::invokeMethod(anchor_.get(), work, Qt::BlockingQueuedConnection);
}

}  // namespace ui_stall
