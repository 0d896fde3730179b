/*
 * Turns a tool window's command line into its window id and route settings, then builds the page
 * from the window map inside a _MultiSubWindow attached to the current service. Both parsers throw
 * MultiWindowEntryError, so a bad command line stops start-up before any widget exists.
 */
#include "app/multi_window/multi_window_entry.h"

#include <limits>

#include "app/multi_window/enum_window.h"
#include "app/multi_window/frame_codec.h"
#include "app/multi_window/multi_window_service.h"
#include "app/multi_window/window_map.h"
#include "foundation/base/json.h"

namespace multi_window {

router_wrapper::RouteSettings parseStartText(const QString& text) {
  router_wrapper::RouteSettings settings;
  // No start text is not an error: the settings keep their defaults.
  if (text.isEmpty()) return settings;

  // Nesting is bounded: a value thousands of levels deep would overflow the stack of whatever walks it.
  QString error;
  const std::optional<Json> parsed = parseWithinFrameLimits(text.toUtf8(), error);
  if (!parsed) throw MultiWindowEntryError("tool window start text " + error.toStdString());
  const Json& map = *parsed;
  // The text came from outside this process and may be megabytes long: name only what it is.
  if (!map.is_object()) {
    throw MultiWindowEntryError(std::string("tool window start text is not a JSON object but a ") + map.type_name());
  }

  // A null windowName counts as absent; any other non-text value throws.
  if (auto name = map.find("windowName"); name != map.end() && !name->is_null()) {
    if (!name->is_string()) throw MultiWindowEntryError("tool window start text has a windowName that is not a text");
    settings.name = QString::fromStdString(name->get<std::string>());
  }
  // Arguments are taken as they are, of any JSON type.
  if (auto arguments = map.find("args"); arguments != map.end()) settings.arguments = *arguments;
  return settings;
}

MultiWindowStart parseMultiWindowArgs(const QStringList& args) {
  // Only the id at index 1 is read; the entry at index 0 is not examined.
  if (args.size() < 2) throw MultiWindowEntryError("tool window command line has no window id");
  const std::optional<std::int64_t> id = base::parseIntText(args.at(1));
  // An id past the int range, such as 3000000000, throws like a non-number.
  if (!id || *id < std::numeric_limits<int>::min() || *id > std::numeric_limits<int>::max()) {
    throw MultiWindowEntryError("tool window id is not a decimal integer: " + args.at(1).toStdString());
  }

  MultiWindowStart start;
  start.windowId = static_cast<int>(*id);
  // A missing third entry reads as the empty start text.
  start.settings = parseStartText(args.size() > 2 ? args.at(2) : QString());
  return start;
}

std::unique_ptr<_MultiSubWindow> multiWindowEntry(const QStringList& args) {
  const MultiWindowStart start = parseMultiWindowArgs(args);
  MultiWindowService& service = multiWindowService();
  std::shared_ptr<WindowController> controller = service.windowController(start.windowId);
  const WindowParams& params = windowParamsOf(EnumWindow::getEnumById(start.windowId));
  // A window without a page builder gets a null page, which the shell replaces with an empty
  // widget.
  QWidget* page = params.pageBuilder ? params.pageBuilder(controller, start.settings) : nullptr;
  auto shell = std::make_unique<_MultiSubWindow>(page);
  service.attachWindow(shell.get());
  return shell;
}

}  // namespace multi_window
