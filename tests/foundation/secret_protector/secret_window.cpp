// Another window process of the same user, for the tests that need a second process.
//
//   secret_window key <keyPath> <goFile>   waits for <goFile>, then loads or creates the key and
//                                          prints its SHA-256 (never the key itself)
//   secret_window set <entry> <text>       sets the entry through a store that uses the codec
//   secret_window get <entry>              prints the entry's text, or "<missing>"
#include <cstdio>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>
#include <QThread>

#include "foundation/base/async.h"
#include "foundation/base/window_scope.h"
#include "foundation/log_wrapper/log_x.h"
#include "foundation/secret_protector/key_file.h"
#include "foundation/secret_protector/protected_entry_codec.h"
#include "foundation/storage_wrapper/sp.h"

namespace {
constexpr int kGoWaitMs = 60000;

int fail(int code, const QString& why) {
  std::fprintf(stderr, "secret_window: %s\n", qPrintable(why));
  return code;
}

int printKeyDigest(const QString& keyPath, const QString& goFile) {
  // Every racer spins on the same file, so their creation attempts start together.
  for (int waited = 0; !QFileInfo::exists(goFile); ++waited) {
    if (waited > kGoWaitMs) return fail(3, QStringLiteral("no go file"));
    QThread::msleep(1);
  }
  const secret_protector::KeyLoad loaded =
      base::runToCompletion(secret_protector::KeyFile(keyPath).loadOrCreate(), kGoWaitMs);
  if (!loaded.key) return fail(4, loaded.error);
  std::printf("%s\n", QCryptographicHash::hash(*loaded.key, QCryptographicHash::Sha256).toHex().constData());
  return 0;
}

int useStore(const QString& mode, const QString& entry, const QString& text) {
  base::WindowScope scope;
  log_wrapper::ConsoleStorage::shared().enabled = true;
  storage_wrapper::SP::setEntryCodec(secret_protector::ProtectedEntryCodec::forCurrentUser());
  base::runToCompletion(storage_wrapper::SP::init(QStringLiteral("k7f2q")));
  storage_wrapper::SP sp;
  if (mode == QLatin1String("set")) {
    base::runToCompletion(sp.set(entry, text));
  } else {
    std::printf("%s", qPrintable(sp.get<QString>(entry).value_or(QStringLiteral("<missing>"))));
  }
  for (const auto& item : log_wrapper::ConsoleStorage::shared().logs()) {
    if (item.type == log_wrapper::LogItemType::error) return fail(5, item.message);
  }
  return 0;
}
}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QStandardPaths::setTestModeEnabled(true);
  QCoreApplication::setOrganizationName(QStringLiteral("Lumetra"));
  QCoreApplication::setApplicationName(QStringLiteral("lumetra"));
  const QStringList args = QCoreApplication::arguments();
  if (args.size() == 4 && args[1] == QLatin1String("key")) return printKeyDigest(args[2], args[3]);
  if (args.size() == 4 && args[1] == QLatin1String("set")) return useStore(args[1], args[2], args[3]);
  if (args.size() == 3 && args[1] == QLatin1String("get")) return useStore(args[1], args[2], QString());
  return fail(2, QStringLiteral("usage: secret_window key <path> <goFile> | set <entry> <text> | get <entry>"));
}
