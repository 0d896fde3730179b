#include "app/utils/process_launcher.h"

#include <QCoroFuture>
#include <QFuture>
#include <QProcess>
#include <QPromise>

#include "app/grpc/window_secret.h"
#include "foundation/base/window_scope.h"
#include "foundation/log_wrapper/log_x.h"

namespace {
struct ProcessLauncherSlot {
  std::shared_ptr<ProcessLauncher> custom;
  SystemProcessLauncher system;
};

ProcessLauncherSlot& launcherSlot() { return base::WindowScope::current().slot<ProcessLauncherSlot>(); }
}  // namespace

ProcessLauncher& ProcessLauncher::current() {
  ProcessLauncherSlot& slot = launcherSlot();
  if (slot.custom) return *slot.custom;
  return slot.system;
}

void ProcessLauncher::setCurrent(std::shared_ptr<ProcessLauncher> launcher) {
  launcherSlot().custom = std::move(launcher);
}

QProcessEnvironment ProcessLauncher::childEnvironment() {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  // The secret only opens the event server to our own tool windows; a program we start is not one.
  environment.remove(QString::fromLatin1(ps_link::kWindowSecretEnvironmentVariable));
  return environment;
}

bool SystemProcessLauncher::startDetached(const QString& program, const QStringList& arguments) {
  QProcess process;
  process.setProgram(program);
  process.setArguments(arguments);
  process.setProcessEnvironment(childEnvironment());
  if (process.startDetached()) return true;
  LogX::w(QStringLiteral("cannot start ") + program + QStringLiteral(": ") + process.errorString());
  return false;
}

QCoro::Task<std::optional<int>> SystemProcessLauncher::run(QString program, QStringList arguments) {
  QProcess process;
  process.setProcessEnvironment(childEnvironment());
  // Its output is not ours to read; an unread pipe could stall a chatty child.
  process.setProcessChannelMode(QProcess::ForwardedChannels);
  // The end is either a finish or a failure to start, whichever Qt reports.
  auto ended = std::make_shared<QPromise<void>>();
  ended->start();
  const auto end = [ended] {
    if (!ended->future().isFinished()) ended->finish();
  };
  QObject::connect(&process, &QProcess::finished, &process, end);
  QObject::connect(&process, &QProcess::errorOccurred, &process, [end](QProcess::ProcessError error) {
    if (error == QProcess::FailedToStart) end();
  });
  process.start(program, arguments);
  if (process.state() != QProcess::NotRunning) {
    QFuture<void> waiting = ended->future();
    co_await waiting;
  }
  if (process.error() == QProcess::FailedToStart) {
    LogX::w(QStringLiteral("cannot start ") + program + QStringLiteral(": ") + process.errorString());
    co_return std::nullopt;
  }
  if (process.exitStatus() != QProcess::NormalExit) co_return std::nullopt;
  co_return process.exitCode();
}
