#include "app/multi_window/multi_window_service.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QStandardPaths>

#include <utility>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

#include "foundation/services_wrapper/services_factory.h"

namespace multi_window {

QString defaultHubName() {
  QString app = QCoreApplication::applicationName();
  app.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_-]")), QStringLiteral("_"));
  if (app.isEmpty()) app = QStringLiteral("lumetra");
#ifdef Q_OS_UNIX
  // The runtime folder is the user's own (Qt insists on mode 0700), so nobody else can plant a socket
  // there for our tool windows to connect to; the uid keeps the name apart when that folder is shared.
  const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  const QString name = QStringLiteral("%1-multi-window-%2").arg(app).arg(::getuid());
  return runtime.isEmpty() ? name : runtime + QLatin1Char('/') + name;
#else
  QString user = qEnvironmentVariable("USERNAME");
  user.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_-]")), QStringLiteral("_"));
  return QStringLiteral("%1-multi-window-%2").arg(app, user);
#endif
}

QString hubNameFromEnvironment() {
  const QString name = qEnvironmentVariable(kHubNameEnvironmentVariable);
  return name.isEmpty() ? defaultHubName() : name;
}

namespace {
// The process's own: one window per process.
QString& heldRegistrationToken() {
  static QString token;
  return token;
}
}  // namespace

QString takeRegistrationToken() { return std::exchange(heldRegistrationToken(), QString()); }

void holdRegistrationToken(const QString& token) { heldRegistrationToken() = token; }

MultiWindowService& multiWindowService() { return services_factory::of<MultiWindowService>(); }

std::shared_ptr<MultiWindowService> multiWindowServiceShared() {
  return services_factory::ofShared<MultiWindowService>();
}

}  // namespace multi_window
