#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>

#include <QApplication>

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#endif

#include "app/assets/app_fonts.h"
#include "app/entry_page/app_startup.h"
#include "app/grpc/window_secret.h"
#include "app/multi_window/multi_window_entry.h"
#include "app/multi_window/spare_window.h"
#include "foundation/base/window_scope.h"
#include "foundation/log_wrapper/log_x.h"
#include "native_plugin/host/plugin_host.h"

namespace {
bool gStartupFailed = false;
constexpr char kWindowArgumentsProperty[] = "windowArguments";

// A window whose start-up fails shows nothing useful; end the process with the error instead.
QCoro::Task<void> start(QStringList args) {
  try {
    co_await app_startup::main(std::move(args));
  } catch (const std::exception& e) {
    const QString text = QStringLiteral("start-up failed: %1").arg(QString::fromUtf8(e.what()));
    LogX::e(text);
    // Release builds keep the log in the window only; a window that never appears must still say why.
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    gStartupFailed = true;
    QCoreApplication::exit(1);  // no effect before the loop runs; main() checks the flag then
  }
}
}  // namespace

namespace {
// The window this process shows: a tool window's id from its command line, else the main window's.
int windowIdOf(const QStringList& args) {
  if (args.isEmpty() || args.first() != QLatin1String("multi_window")) return 0;
  try {
    return multi_window::parseMultiWindowArgs(args).windowId;
  } catch (const std::exception&) {
    return 0;  // start-up reports the command line it cannot read
  }
}

int run(QApplication& app) {
  // Window 0 until the process knows which window it is: a spare learns that only when handed one.
  std::optional<base::WindowScope> scope(std::in_place, 0);
  LogX::installAsErrorSink();
  app_assets::registerAppFonts();

  QStringList args = QCoreApplication::arguments();
  args.removeFirst();
  // A spare has done what every window does alike; it waits here to learn which window it is to be. A
  // window started for itself learns it the same way: what it is handed has no place in /proc.
  if (!args.isEmpty() && multi_window::waitsForItsWindow(args.first().toLocal8Bit().constData())) {
    std::optional<multi_window::SpareAssignment> handed = multi_window::becomeHandedWindow();
    if (!handed) return 0;
    ps_link::adoptToolWindowSecret(handed->windowSecret);
    args = std::move(handed->arguments);
  }
  // Per-window services tell a tool window from the main window by its scope, so the process becomes
  // its window before any of them is made; nothing but what the wait logged goes with the first scope.
  if (const int id = windowIdOf(args); id != 0) {
    scope.reset();
    scope.emplace(id);
  }
  // What the window was started for, to whoever looks from inside the process: a spare's own command
  // line names no window.
  app.setProperty(kWindowArgumentsProperty, QStringList{QCoreApplication::arguments().first()} + args);
  native_plugin::loadNativePlugins(QCoreApplication::applicationDirPath());
  start(args);
  if (gStartupFailed) return 1;
  return app.exec();
}

// The event port takes connections from every local process; the default soft limit of 1024
// descriptors would let idle ones crowd out the window's own files, sockets and pipes.
void raiseDescriptorLimit() {
#ifdef Q_OS_UNIX
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= limit.rlim_max) return;
  limit.rlim_cur = limit.rlim_max;
  (void)::setrlimit(RLIMIT_NOFILE, &limit);
#endif
}
}  // namespace

int main(int argc, char** argv) {
  // Before anything that could start a program: a spare's socket to the hub is its own.
  if (argc > 1 && multi_window::waitsForItsWindow(argv[1])) multi_window::keepSpareSocketPrivate();
  raiseDescriptorLimit();
  QApplication app(argc, argv);
  QCoreApplication::setOrganizationName(QStringLiteral("Lumetra"));
  QCoreApplication::setApplicationName(QStringLiteral("lumetra"));
  const int result = run(app);
  // The window's services (event server, channels, stores) are gone with its scope. gRPC's own
  // threads can still be winding down when the library's global teardown runs at exit, which then
  // frees a completion queue twice, so the process ends here.
  std::fflush(nullptr);
  std::_Exit(result);
}
