#include <gtest/gtest.h>
#include <QFile>
#include <QTemporaryDir>

#include "app/grpc/window_secret.h"
#include "app/multi_window/hub/multi_window_hub.h"
#include "foundation/base/async.h"
#include "foundation/base/window_scope.h"
#include "tests/app/grpc/grpc_test_support.h"

namespace grpc_test {
namespace {

TEST(WindowSecretTest, IsRandomPerRunAndComparedExactly) {
  const QString secret = ps_link::createWindowSecret();
  EXPECT_EQ(secret.size(), 64);
  EXPECT_EQ(ps_link::createWindowSecret(), secret);  // one per run
  EXPECT_TRUE(ps_link::isWindowSecret(secret));
  EXPECT_FALSE(ps_link::isWindowSecret(QString()));
  EXPECT_FALSE(ps_link::isWindowSecret(secret + QStringLiteral("0")));
  EXPECT_FALSE(ps_link::isWindowSecret(secret.toUpper()));
  // The main window keeps it in memory: its own environment (inherited by Photoshop and browsers) lacks it.
  EXPECT_TRUE(qEnvironmentVariable(ps_link::kWindowSecretEnvironmentVariable).isEmpty());
}

TEST(WindowSecretTest, TheHubHandsItToTheToolWindowsItStarts) {
  base::WindowScope mainWindow(0);
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString seen = dir.filePath(QStringLiteral("seen"));
  const QString program = dir.filePath(QStringLiteral("tool_window.sh"));
  QFile script(program);
  ASSERT_TRUE(script.open(QIODevice::WriteOnly));
  script.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n%s' \"$%1\" \"$%3\" > '%2.part' && mv '%2.part' '%2'\n")
                   .arg(QString::fromLatin1(ps_link::kWindowSecretEnvironmentVariable), seen,
                        QString::fromLatin1(multi_window::kRegistrationTokenEnvironmentVariable))
                   .toUtf8());
  script.close();
  script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

  multi_window::HubOptions options;
  options.serverName = QStringLiteral("lumetra-grpc-test-%1").arg(QCoreApplication::applicationPid());
  options.executable = program;
  options.toolWindowIds = {3};
  multi_window::MultiWindowHub hub(options);
  ASSERT_TRUE(hub.listen()) << hub.errorString().toStdString();
  const QString secret = ps_link::createWindowSecret();
  ASSERT_EQ(hub.openWindow(3, QString(), {}), multi_window::OpenResult::started);
  ASSERT_TRUE(base::processEventsUntil([&] { return QFile::exists(seen); }, kWaitMs));
  QFile file(seen);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
  ASSERT_EQ(lines.size(), 2);
  EXPECT_EQ(lines[0], secret);
  // With its own one-time registration token beside it.
  EXPECT_EQ(lines[1].size(), 64);
  EXPECT_NE(lines[1], secret);
}

}  // namespace
}  // namespace grpc_test
