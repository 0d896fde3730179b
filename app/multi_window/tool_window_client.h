#pragma once

#include <memory>

#include <QList>
#include <QObject>
#include <QString>

#include "app/multi_window/frame_connection.h"
#include "app/multi_window/local_window.h"
#include "app/multi_window/multi_window_service.h"

namespace multi_window {

// The multi-window service of a tool window: its connection to the hub in the main window. It
// registers the window's id, hands received calls to the window's handler and applies controller
// operations to the attached widget. A tool window lives only as long as its hub: when the hub is
// lost or refuses the id, the window is closed.
class ToolWindowClient : public QObject, public MultiWindowService {
  Q_OBJECT
 public:
  // `registrationToken` is the token the hub started this process with; the hub refuses any other.
  explicit ToolWindowClient(int windowId, QString serverName = hubNameFromEnvironment(),
                            QString registrationToken = takeRegistrationToken(), QObject* parent = nullptr);
  ~ToolWindowClient() override;

  // Connects and registers. Anything sent before the connection is up goes out once it is.
  void start();
  bool isRegistered() const { return registered_; }
  bool isHubLost() const { return hubLost_; }

  int windowId() const override { return local_.windowId(); }
  bool isShowing(int windowId) const override;
  QList<int> subWindowIds() const override { return openIds_; }
  void invokeMethod(int toWindowId, const QString& method, const Json& arguments = nullptr) override;
  void setMethodHandler(MethodHandler handler) override;
  OpenResult openWindow(int windowId, const QString& argumentText, const std::vector<WindowOperation>& setup) override;
  std::shared_ptr<WindowController> windowController(int windowId) override;
  void attachWindow(QWidget* window) override;

 signals:
  void registered();
  void hubLost(const QString& reason);

 private:
  void send(const Json& message);
  void onFrame(const Json& message);
  void onClosed(const QString& reason);

  QString serverName_;
  QString registrationToken_;
  LocalWindow local_;
  FrameConnection* connection_ = nullptr;
  QList<int> openIds_;
  bool registered_ = false;
  bool hubLost_ = false;
};

}  // namespace multi_window
