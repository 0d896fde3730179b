#pragma once

#include <map>
#include <memory>
#include <set>
#include <vector>

#include <QCoroTask>
#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QPointer>
#include <QString>

#include "app/multi_window/frame_connection.h"
#include "app/multi_window/local_window.h"
#include "app/multi_window/multi_window_service.h"
#include "app/multi_window/spare_window.h"

namespace multi_window {

// Defined by tests that play a tool window themselves (see tests/app/multi_window/hub_test_access.h).
struct MultiWindowHubTestAccess;

struct HubOptions {
  QString serverName;           // empty: defaultHubName()
  QString executable;           // the program a tool window runs; empty: this program
  std::set<int> toolWindowIds;  // ids a tool window may have; empty: every tool window of EnumWindow
  // A started window that has not registered by then stops counting as open, so a window whose process
  // died on the way can be opened again. Should it register late after all, it is still accepted.
  int registrationTimeoutMs = 30000;
  // A connection must register within this time; one that does not is dropped.
  int registrationGraceMs = 5000;
  // Connections that have not registered yet, at most; more are closed as they arrive.
  int maxUnregisteredConnections = 16;
  // A spare tool-window process (see SpareWindow) is started this long after the hub starts listening
  // and after each spare is handed a window. Negative: no spare; every window starts a new process.
  int spareWindowDelayMs = -1;
  // How long a ready spare has to acknowledge its window before the window starts as a new process.
  int spareHandTimeoutMs = kSpareHandTimeoutMs;
};

// The multi-window service of the main window: a local server that the tool window processes connect
// to. It starts tool windows, knows which are open, routes calls between windows stamped with the
// sender it knows, and carries controller operations to their windows.
class MultiWindowHub : public QObject, public MultiWindowService {
  Q_OBJECT
 public:
  explicit MultiWindowHub(HubOptions options = {}, QObject* parent = nullptr);
  ~MultiWindowHub() override;

  // Starts serving. A socket left over by a crashed main window is replaced; false (see errorString)
  // when another main window is already serving the name or it cannot be taken. A lock file beside
  // the name is held from before the check until the hub is gone, so two main windows starting at
  // once cannot both decide the name is free and remove each other's socket.
  bool listen();
  QString serverName() const { return options_.serverName; }
  QString errorString() const { return errorString_; }
  // The spare process kept for the next window (-1: none), and whether it is ready.
  qint64 spareProcessId() const { return spare_.pid(); }
  bool spareWaiting() { return spare_.waiting(); }

  int windowId() const override { return 0; }
  bool isShowing(int windowId) const override;
  QList<int> subWindowIds() const override;
  void invokeMethod(int toWindowId, const QString& method, const Json& arguments = nullptr) override;
  void setMethodHandler(MethodHandler handler) override;
  OpenResult openWindow(int windowId, const QString& argumentText, const std::vector<WindowOperation>& setup) override;
  std::shared_ptr<WindowController> windowController(int windowId) override;
  void attachWindow(QWidget* window) override;

  // Asks every tool window, open or still starting, to close. Runs when the application quits and
  // when the hub is destroyed.
  void closeAllWindows();

 signals:
  void windowStarted(int windowId, qint64 pid);
  void windowRegistered(int windowId);
  void windowClosed(int windowId);

 private:
  friend struct MultiWindowHubTestAccess;

  enum class Stage { starting, live, overdue };
  // A token is good only from the process it was handed to: whoever else reads it cannot use it.
  struct IssuedToken {
    QString token;
    qint64 pid = -1;
  };
  struct Window {
    Stage stage = Stage::starting;
    FrameConnection* connection = nullptr;
    std::vector<Json> pending;  // frames for a window that has not registered yet, in order
    quint64 generation = 0;
    // One per process started for this id and not yet registered: a late first process may still
    // register. All are spent once one of them has.
    std::vector<IssuedToken> tokens;
  };
  static constexpr int kUnregistered = -1;
  static constexpr int kRefused = -2;

  void acceptConnections();
  void onFrame(FrameConnection* connection, const Json& message);
  void onRegister(FrameConnection* connection, const Json& message);
  bool holdsToken(const Window& w, const QString& token, qint64 peerPid) const;
  // A new token for that id's process `pid`; the id then counts as starting if it did not already.
  // "" for an id no tool window has.
  QString issueToken(int windowId, qint64 pid);
  // Makes `windowId` a starting window with a new generation and its deadline; answers the window.
  Window& beginStarting(int windowId);
  void dropIfUnregistered(const QPointer<FrameConnection>& connection);
  int unregisteredCount() const;
  // Whether `pid` is a process this hub started as a window or keeps as its spare.
  bool startedHere(qint64 pid) const;
  void refuse(FrameConnection* connection, const QString& reason);
  void onConnectionClosed(FrameConnection* connection);
  OpenResult open(int fromWindowId, int windowId, const QString& argumentText,
                  const std::vector<WindowOperation>& setup);
  // The spare's part of open(): hands it the window on the event loop; a spare that does not take it
  // in time gives way to a new process.
  QCoro::Task<void> handToSpare(int windowId, quint64 generation, SpareAssignment hand);
  void markOverdue(int windowId, quint64 generation);
  void scheduleSpare();
  void routeCall(int toWindowId, int fromWindowId, const MethodCall& call);
  void routeOperation(int toWindowId, const WindowOperation& op);
  void deliverFrame(int toWindowId, const Json& frame, const QString& what);
  void broadcastWindows();
  bool isOpen(const Window& w) const { return w.stage != Stage::overdue; }
  std::vector<QPointer<FrameConnection>> connectionsSnapshot() const;

  HubOptions options_;
  QString errorString_;
  std::unique_ptr<QLockFile> lock_;
  QLocalServer* server_;
  LocalWindow local_;
  std::map<FrameConnection*, int> peers_;  // every connection, with its registered id or a marker
  std::set<FrameConnection*> strangers_;   // unregistered connections of processes the hub did not start
  std::map<int, Window> windows_;
  quint64 nextGeneration_ = 1;
  SpareWindow spare_;
  bool spareScheduled_ = false;
};

}  // namespace multi_window
