/*
 * Checks the per-run window secret, and that the multi-window hub hands it to the tool windows it
 * starts only through their inherited socket. The second test runs a shell script as the tool
 * window. The script writes its environment and arguments to one file and copies what it reads on
 * descriptor 3 into another. The test then parses the handed JSON and searches the environment
 * text for the secret and the registration token.
 */
#include <gtest/gtest.h>
#include <QFile>
#include <QTemporaryDir>

#include "app/grpc/window_secret.h"
#include "app/multi_window/multi_window_hub.h"
#include "foundation/base/async.h"
#include "foundation/base/window_scope.h"
#include "tests/app/grpc/grpc_test_support.h"

namespace grpc_test {
namespace {

TEST(WindowSecretTest, IsRandomPerRunAndComparedExactly) {
  const QString secret = ps_link::createWindowSecret();
  // The secret is 64 characters long, and createWindowSecret returns the same one on every call
  // within a run.
  EXPECT_EQ(secret.size(), 64);
  EXPECT_EQ(ps_link::createWindowSecret(), secret);  // one per run
  EXPECT_TRUE(ps_link::isWindowSecret(secret));
  // isWindowSecret compares exactly and is case-sensitive: an empty string, an appended character
  // and an uppercased copy are all rejected.
  EXPECT_FALSE(ps_link::isWindowSecret(QString()));
  EXPECT_FALSE(ps_link::isWindowSecret(secret + QStringLiteral("0")));
  EXPECT_FALSE(ps_link::isWindowSecret(secret.toUpper()));
  // The main window keeps it in memory: its own environment (inherited by Photoshop and browsers) lacks it.
  EXPECT_TRUE(qEnvironmentVariable(ps_link::kWindowSecretEnvironmentVariable).isEmpty());
}

TEST(WindowSecretTest, TheHubHandsItToTheToolWindowsItStartsOnTheirSocketAlone) {
  base::WindowScope mainWindow(0);
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString seen = dir.filePath(QStringLiteral("seen"));
  const QString environment = dir.filePath(QStringLiteral("environment"));
  const QString program = dir.filePath(QStringLiteral("tool_window.sh"));
  QFile script(program);
  ASSERT_TRUE(script.open(QIODevice::WriteOnly));
  // What the window is handed on its socket, and what it has in its environment and command line.
  script.write(QStringLiteral("#!/bin/sh\n(env; echo \"$@\") > '%2'\ncat <&3 > '%1.part' && mv '%1.part' '%1'\n")
                   .arg(seen, environment)
                   .toUtf8());
  script.close();
  // Owner-only read, write and execute, enough for the hub to launch the script.
  script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

  multi_window::HubOptions options;
  // The process id keeps the server name apart from that of another test run at the same time.
  options.serverName = QStringLiteral("lumetra-grpc-test-%1").arg(QCoreApplication::applicationPid());
  options.executable = program;
  options.toolWindowIds = {3};
  multi_window::MultiWindowHub hub(options);
  ASSERT_TRUE(hub.listen()) << hub.errorString().toStdString();
  const QString secret = ps_link::createWindowSecret();
  // Id 3 is in toolWindowIds, so openWindow launches the script as a tool window and reports
  // started.
  ASSERT_EQ(hub.openWindow(3, QString(), {}), multi_window::OpenResult::started);
  ASSERT_TRUE(base::processEventsUntil([&] { return QFile::exists(seen); }, kWaitMs));
  QFile file(seen);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const Json handed = Json::parse(file.readAll().toStdString());
  EXPECT_EQ(QString::fromStdString(handed.value("windowSecret", "")), secret);
  // With its own one-time registration token beside it.
  const QString token = QString::fromStdString(handed.value("registrationToken", ""));
  // The token is also 64 characters and differs from the secret, so finding one in the environment
  // cannot be mistaken for the other.
  EXPECT_EQ(token.size(), 64);
  EXPECT_NE(token, secret);

  QFile shown(environment);
  ASSERT_TRUE(shown.open(QIODevice::ReadOnly));
  const QByteArray text = shown.readAll();
  EXPECT_TRUE(text.contains(multi_window::kHubNameEnvironmentVariable)) << "the window's environment was written";
  // Neither value appears in the environment or command-line dump, so the socket is their only
  // route.
  EXPECT_FALSE(text.contains(secret.toLatin1()));
  EXPECT_FALSE(text.contains(token.toLatin1()));
}

}  // namespace
}  // namespace grpc_test
