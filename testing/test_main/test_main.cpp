#include <cstdio>
#include <cstdlib>

#include <gtest/gtest.h>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

int main(int argc, char** argv) {
  // Keep every file a test writes inside one throw-away home.
  QTemporaryDir home;
  home.setAutoRemove(true);
  const QByteArray homePath = home.path().toUtf8();
  qputenv("HOME", homePath);
  qputenv("XDG_DATA_HOME", homePath + "/.local/share");
  qputenv("XDG_CONFIG_HOME", homePath + "/.config");
  qputenv("XDG_CACHE_HOME", homePath + "/.cache");
  qputenv("XDG_RUNTIME_DIR", homePath + "/.runtime");
  QDir().mkpath(home.path() + "/.runtime");
  QFile::setPermissions(home.path() + "/.runtime",
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");

  QStandardPaths::setTestModeEnabled(true);
  QApplication app(argc, argv);
  QCoreApplication::setOrganizationName(QStringLiteral("Lumetra"));
  QCoreApplication::setApplicationName(QStringLiteral("lumetra"));
  ::testing::InitGoogleTest(&argc, argv);
  int result = RUN_ALL_TESTS();
  home.remove();
#if defined(__SANITIZE_ADDRESS__)
  // The exit below skips the leak check the sanitizer would run at exit, so it runs here when the
  // environment asks for it (LUMETRA_LEAK_CHECK); what this frame still holds then is no leak.
  if (__lsan_do_recoverable_leak_check() != 0 && result == 0) result = 1;
#endif
  // gRPC's own threads can still be winding down when the library's global teardown runs at exit,
  // which then frees a completion queue twice; every test has ended and nothing is left to write.
  std::fflush(nullptr);
  std::_Exit(result);
}
