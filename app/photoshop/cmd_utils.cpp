#include "app/photoshop/cmd_utils.h"

#include <exception>

#include "app/photoshop/ps_path.h"
#include "app/utils/process_launcher.h"
#include "foundation/base/window_scope.h"
#include "foundation/log_wrapper/log_x.h"

namespace photoshop {
namespace {
struct StarterSlot {
  CmdUtils::Starter starter;
};

bool startDetached(const QString& program, const QStringList& arguments) {
  return ProcessLauncher::current().startDetached(program, arguments);
}

bool start(const QString& program, const QStringList& arguments) {
  const auto& custom = base::WindowScope::current().slot<StarterSlot>().starter;
  return custom ? custom(program, arguments) : startDetached(program, arguments);
}
}  // namespace

void CmdUtils::startPS(const QString& path) { startPS(path, currentOs()); }

void CmdUtils::startPS(const QString& path, OsKind os) {
  if (path.isEmpty()) return;
  try {
    switch (os) {
      case OsKind::windows:
        // A program that does not start is only logged: the screens notice that Photoshop still
        // does not answer and offer their dialog.
        if (!start(path, {})) LogX::w(QStringLiteral("PS 未能启动：") + path);
        LogX::d(QStringLiteral("window 启动 PS : ") + path);
        break;
      case OsKind::mac: {
        const QString bundle = PsPath::lastPart(path, os);
        if (!start(QLatin1String(kMacOpenProgram), {QStringLiteral("-a"), bundle})) {
          LogX::w(QStringLiteral("PS 未能启动：") + bundle);
        }
        LogX::d(QStringLiteral("mac 启动 PS : ") + bundle);
        break;
      }
      default:
        LogX::d(QStringLiteral("PS 只能在 Windows 或 macOS 上启动：") + path);
        break;
    }
  } catch (const std::exception& e) {
    LogX::e(QStringLiteral("CmdUtils startPS PS 启动异常：") + QString::fromUtf8(e.what()));
  }
}

void CmdUtils::setStarter(Starter starter) {
  base::WindowScope::current().slot<StarterSlot>().starter = std::move(starter);
}

}  // namespace photoshop
