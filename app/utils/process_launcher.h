#pragma once

#include <memory>
#include <optional>

#include <QCoroTask>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// How the program starts other programs (Photoshop, the downloaded installer). A program is always
// started directly with an argument list, never through a shell, so nothing in a stored path or a
// server's answer can become part of a command. Children never inherit the window secret.
class ProcessLauncher {
 public:
  virtual ~ProcessLauncher() = default;

  // Starts `program` without waiting; answers whether it started.
  virtual bool startDetached(const QString& program, const QStringList& arguments) = 0;
  // Runs `program` and waits until it ends; answers its exit code, none when it could not start or
  // crashed.
  virtual QCoro::Task<std::optional<int>> run(QString program, QStringList arguments) = 0;

  // The current window's launcher: the system one unless a window installed another.
  static ProcessLauncher& current();
  // Null restores the system launcher.
  static void setCurrent(std::shared_ptr<ProcessLauncher> launcher);

  // This process's environment without the window secret: what every child is given.
  static QProcessEnvironment childEnvironment();
};

// Starts real processes with QProcess and childEnvironment().
class SystemProcessLauncher : public ProcessLauncher {
 public:
  bool startDetached(const QString& program, const QStringList& arguments) override;
  QCoro::Task<std::optional<int>> run(QString program, QStringList arguments) override;
};
