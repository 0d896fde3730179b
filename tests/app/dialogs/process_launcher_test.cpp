/*
 * Tests the process launcher with a real shell script that records its arguments and environment.
 * It checks that arguments with spaces, shell symbols and wildcards arrive unchanged, and that the
 * window-secret variable is kept from the child while other variables pass through. It also checks
 * that a waited run returns the script's exit code 7, or nothing for a missing program. The last
 * test swaps in a recording launcher to see how Photoshop is started on Windows and macOS.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "app/grpc/window_secret.h"
#include "app/photoshop/cmd_utils.h"
#include "app/utils/process_launcher.h"
#include "foundation/base/async.h"
#include "foundation/base/window_scope.h"
#include "tests/app/dialogs/dialogs_fixture.h"

namespace {

// A real child that writes its arguments, one a line, and its environment into two files.
class ProcessLauncherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder.isValid());
    // A name a shell would split and expand: it only runs when started as it is.
    script = folder.path() + "/print env & args; $HOME.sh";
    QFile file(script);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Arguments go to args.part first and are renamed to args.txt only after env.txt is written,
    // so once args.txt exists both files are complete.
    file.write(QStringLiteral("#!/bin/sh\n"
                              "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '%1/args.part'\n"
                              "env > '%1/env.txt'\n"
                              "mv '%1/args.part' '%1/args.txt'\n"
                              "exit 7\n")
                   .arg(folder.path())
                   .toUtf8());
    file.close();
    // Without owner execute permission the launcher could not start the script at all.
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Both variables are set in this process so the test can see which of them the child inherits.
    qputenv(ps_link::kWindowSecretEnvironmentVariable, "a-window-secret");
    qputenv("LUMETRA_LAUNCH_MARKER", "kept");
  }
  void TearDown() override {
    qunsetenv(ps_link::kWindowSecretEnvironmentVariable);
    qunsetenv("LUMETRA_LAUNCH_MARKER");
  }

  QString read(const QString& name) const {
    QFile f(folder.path() + "/" + name);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
  }
  bool waitForArgs() const {
    // Returns false if args.txt has not appeared within the given limit.
    return base::processEventsUntil([&] { return QFileInfo::exists(folder.path() + "/args.txt"); }, 20000);
  }

  base::WindowScope scope;
  QTemporaryDir folder;
  QString script;
  // A shell would change each of these: the outer spaces, the & and ;, $HOME and *.
  const QStringList arguments{" start ", "a & b; c", "$HOME", "*"};
};

}  // namespace

TEST_F(ProcessLauncherTest, ADetachedChildGetsItsArgumentsAsTheyAreAndNoWindowSecret) {
  ASSERT_TRUE(ProcessLauncher::current().startDetached(script, arguments));
  ASSERT_TRUE(waitForArgs());
  // The file holds one argument per line, each exactly as passed, surrounding spaces included.
  EXPECT_EQ(read("args.txt"), arguments.join('\n') + '\n');
  const QString environment = read("env.txt");
  EXPECT_TRUE(environment.contains("LUMETRA_LAUNCH_MARKER=kept"));
  EXPECT_FALSE(environment.contains(ps_link::kWindowSecretEnvironmentVariable));
  EXPECT_FALSE(environment.contains("a-window-secret"));
}

TEST_F(ProcessLauncherTest, AWaitedChildAnswersItsExitCodeAndAMissingProgramNothing) {
  EXPECT_EQ(base::runToCompletion(ProcessLauncher::current().run(script, arguments), 20000), 7);
  EXPECT_EQ(read("args.txt"), arguments.join('\n') + '\n');
  EXPECT_FALSE(read("env.txt").contains("a-window-secret"));
  // A missing program gives no exit code from run and false from startDetached.
  EXPECT_EQ(base::runToCompletion(ProcessLauncher::current().run(folder.path() + "/missing", {})), std::nullopt);
  EXPECT_FALSE(ProcessLauncher::current().startDetached(folder.path() + "/missing", {}));
}

TEST_F(ProcessLauncherTest, PhotoshopStartsThroughTheWindowsLauncher) {
  auto recorder = std::make_shared<RecordingLauncher>();
  ProcessLauncher::setCurrent(recorder);
  photoshop::CmdUtils::startPS("C:\\PS\\Photoshop.exe", OsKind::windows);
  photoshop::CmdUtils::startPS("/Applications/Adobe Photoshop 2024/Adobe Photoshop 2024.app", OsKind::mac);
  // On Windows the executable is started directly. On macOS, open -a is given only the bundle's
  // last path component. Neither call is waited for.
  EXPECT_EQ(recorder->calls, (QList<RecordingLauncher::Call>{
                                 {"C:\\PS\\Photoshop.exe", {}, false},
                                 {"/usr/bin/open", {"-a", "Adobe Photoshop 2024.app"}, false},
                             }));
  // Restores the default launcher so later tests start real processes.
  ProcessLauncher::setCurrent(nullptr);
}
