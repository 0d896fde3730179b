#include "app/utils/launch_web.h"

#include <QDesktopServices>

#include "foundation/base/window_scope.h"

namespace {
struct UrlLauncherSlot {
  UrlLauncher launcher;
};

bool systemLauncher(const QUrl& url) { return QDesktopServices::openUrl(url); }

UrlLauncher& launcher() { return base::WindowScope::current().slot<UrlLauncherSlot>().launcher; }

// The addresses come from the server and from settings; only web pages may go to the system
// handler, which would otherwise run local files and other schemes' programs.
bool isWebAddress(const QUrl& url) {
  const QString scheme = url.scheme().toLower();
  return url.isValid() && (scheme == u"http" || scheme == u"https") && !url.host().isEmpty();
}
}  // namespace

QCoro::Task<void> launchWeb(QString url) {
  const QUrl parsed(url);
  UrlLauncher launch = launcher();
  if (!launch) launch = systemLauncher;
  if (!isWebAddress(parsed) || !launch(parsed))
    throw LaunchWebError(QStringLiteral("Could not launch ") + parsed.toString());
  co_return;
}

void setUrlLauncher(UrlLauncher launcher_) { launcher() = std::move(launcher_); }
