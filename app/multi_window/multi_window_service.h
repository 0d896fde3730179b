#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include <QList>
#include <QString>
#include <QWidget>

#include "app/multi_window/method_call.h"
#include "app/multi_window/window_controller.h"
#include "app/multi_window/window_operation.h"
#include "foundation/base/json.h"

namespace multi_window {

// Names the hub to a tool window it starts; a tool window without it uses defaultHubName().
inline constexpr char kHubNameEnvironmentVariable[] = "LUMETRA_MULTI_WINDOW_HUB";

// The hub's socket name for this user and program: on Unix a socket in the user's private runtime
// folder, elsewhere a pipe name carrying the user's name.
QString defaultHubName();
// The name a tool window connects to: the one its hub handed it, else the default.
QString hubNameFromEnvironment();
// The one-time token the hub handed this process to register with (see becomeHandedWindow): the hub
// gives one to each process it starts, so a process it did not start cannot take a tool window's id.
// "" when none was handed; a second call answers "".
QString takeRegistrationToken();
// Keeps the token the hub handed this process until its client takes it.
void holdRegistrationToken(const QString& token);

enum class OpenResult {
  started,    // a new window process was started
  focused,    // the window was already open or starting; it was asked to come forward instead
  requested,  // a tool window passed the request on to the hub, which decides
  failed,     // the id is not a tool window, or its process could not be started
};

// What a window sees of the multi-window service. The main window's is the hub; a tool window's is
// its connection to the hub. main() registers it under this type in the window's registry.
class MultiWindowService {
 public:
  static constexpr std::string_view kTypeName = "MultiWindowService";

  virtual ~MultiWindowService() = default;

  // This window's own id (0 in the main window).
  virtual int windowId() const = 0;
  // Whether a tool window with that id is open or starting. In a tool window this is the hub's
  // latest list, which can lag behind by one message.
  virtual bool isShowing(int windowId) const = 0;
  // The open or starting tool windows in ascending id order.
  virtual QList<int> subWindowIds() const = 0;
  // A fire-and-forget call on the window with that id (0 = main window).
  virtual void invokeMethod(int toWindowId, const QString& method, const Json& arguments = nullptr) = 0;
  // The handler for calls this window receives; installing replaces the previous one.
  virtual void setMethodHandler(MethodHandler handler) = 0;
  // Create-or-focus, decided atomically by the hub: a window that is open or still starting only gets
  // "sub_window_focus"; otherwise its process starts and `setup` is applied to it once it has registered.
  virtual OpenResult openWindow(int windowId, const QString& argumentText,
                                const std::vector<WindowOperation>& setup) = 0;
  // The controller of a window: this window's own acts on its widget, another's travels through the hub.
  virtual std::shared_ptr<WindowController> windowController(int windowId) = 0;
  // This window's top-level widget, the target of its own controller.
  virtual void attachWindow(QWidget* window) = 0;
};

// The current window's service. Throws the registry's error when main() registered none.
MultiWindowService& multiWindowService();
std::shared_ptr<MultiWindowService> multiWindowServiceShared();

}  // namespace multi_window
