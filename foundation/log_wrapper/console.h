#pragma once

class QWidget;

namespace log_wrapper {

class ConsoleScreen;

// The switch and the opener of the current window's console.
class Console {
 public:
  // Sets the console switch; what is logged while it is off is lost for good.
  static void logEnabled(bool enabled);
  // Opens the console over `window` as a modal sheet as tall as the window minus 40. Answers the
  // screen (deleted when the sheet closes), or nullptr when there is no window to show it in.
  static ConsoleScreen* showConsoleLog(QWidget* window);
};

}  // namespace log_wrapper

using log_wrapper::Console;
