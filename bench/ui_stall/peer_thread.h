#pragma once

#include <functional>
#include <memory>

#include <QObject>
#include <QThread>

namespace ui_stall {

// A thread of its own with an event loop, for a stand-in that a real setup runs on another machine
// (a file host, a WebUI): what it spends sending megabytes then stays out of the window's UI thread,
// as it would. Objects made by `run` live in that thread and are destroyed there by a later `run`.
class PeerThread {
 public:
  PeerThread();
  ~PeerThread();
  PeerThread(const PeerThread&) = delete;
  PeerThread& operator=(const PeerThread&) = delete;

  // Runs `work` in the thread and waits for it.
  void run(const std::function<void()>& work);

 private:
  QThread thread_;
  std::unique_ptr<QObject> anchor_;
};

}  // namespace ui_stall
