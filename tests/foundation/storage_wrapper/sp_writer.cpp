// A second window process for the shared-store tests. It writes its own keys round after round,
// and after each round waits until its partner's round is on disk, so the two writers interleave.
//
//   sp_writer <prefix> <partnerPrefix> <keyCount> <rounds> <expectedStorePath>
//
// Round r sets "<prefix>_<i>" := "<prefix>-<r>" for every i; round 0 also sets "<prefix>_tmp",
// which the last round removes. Exits 0 when every write reached the file.
#include <cstdio>

#include <QCoreApplication>
#include <QStandardPaths>
#include <QStringList>

#include "foundation/base/async.h"
#include "foundation/base/json.h"
#include "foundation/base/window_scope.h"
#include "foundation/log_wrapper/log_x.h"
#include "foundation/storage_wrapper/preferences_file.h"
#include "foundation/storage_wrapper/sp.h"

namespace {
constexpr int kPartnerWaitMs = 60000;

int fail(int code, const QString& why) {
  std::fprintf(stderr, "sp_writer: %s\n", qPrintable(why));
  return code;
}

Json storeEntries() {
  return storage_wrapper::PreferencesFile(storage_wrapper::PreferencesFile::defaultPath()).read().entries;
}

QString entry(const Json& entries, const QString& key) {
  const auto it = entries.find(key.toStdString());
  return it == entries.end() ? QStringLiteral("<missing>") : QString::fromStdString(it->get<std::string>());
}

// The round of the partner's last key as it stands in the file; -1 before its first round.
int partnerRound(const QString& partner, int keyCount) {
  const QString value = entry(storeEntries(), QStringLiteral("%1_%2").arg(partner).arg(keyCount - 1));
  return value.startsWith(partner + QLatin1Char('-')) ? value.section(QLatin1Char('-'), -1).toInt() : -1;
}

// Our round's writes must still be on disk once the partner has finished the same round: a writer
// that put back an older copy of the file would have reverted or dropped some of them.
QString lostWrite(const QString& prefix, int keyCount, int round, bool hasTmp) {
  const Json entries = storeEntries();
  for (int i = 0; i < keyCount; ++i) {
    const QString key = QStringLiteral("%1_%2").arg(prefix).arg(i);
    const QString expected = QStringLiteral("%1-%2").arg(prefix).arg(round);
    if (entry(entries, key) != expected)
      return QStringLiteral("%1 is %2, not %3").arg(key, entry(entries, key), expected);
  }
  const bool tmpOnDisk = entries.contains((prefix + QStringLiteral("_tmp")).toStdString());
  if (tmpOnDisk != hasTmp)
    return QStringLiteral("%1_tmp is %2").arg(prefix, tmpOnDisk ? QStringLiteral("back") : QStringLiteral("lost"));
  return {};
}
}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QStandardPaths::setTestModeEnabled(true);
  QCoreApplication::setOrganizationName(QStringLiteral("Lumetra"));
  QCoreApplication::setApplicationName(QStringLiteral("lumetra"));
  const QStringList args = QCoreApplication::arguments();
  if (args.size() != 6) return fail(2, QStringLiteral("usage: sp_writer prefix partner keyCount rounds storePath"));
  const QString prefix = args[1];
  const QString partner = args[2];
  const int keyCount = args[3].toInt();
  const int rounds = args[4].toInt();
  if (storage_wrapper::PreferencesFile::defaultPath() != args[5])
    return fail(2, QStringLiteral("store path differs: %1").arg(storage_wrapper::PreferencesFile::defaultPath()));

  base::WindowScope scope;
  log_wrapper::ConsoleStorage::shared().enabled = true;
  base::runToCompletion(storage_wrapper::SP::init(QStringLiteral("k7f2q")));
  storage_wrapper::SP sp;

  for (int round = 0; round < rounds; ++round) {
    for (int i = 0; i < keyCount; ++i) {
      base::runToCompletion(
          sp.set(QStringLiteral("%1_%2").arg(prefix).arg(i), QStringLiteral("%1-%2").arg(prefix).arg(round)));
      if (round == 0 && i == keyCount / 2) base::runToCompletion(sp.set(prefix + QStringLiteral("_tmp"), "x"));
      if (round == rounds - 1 && i == keyCount / 2) base::runToCompletion(sp.remove(prefix + QStringLiteral("_tmp")));
    }
    if (!base::processEventsUntil([&] { return partnerRound(partner, keyCount) >= round; }, kPartnerWaitMs))
      return fail(3, QStringLiteral("partner %1 did not reach round %2").arg(partner).arg(round));
    if (const QString lost = lostWrite(prefix, keyCount, round, round < rounds - 1); !lost.isEmpty())
      return fail(5, QStringLiteral("round %1: %2").arg(round).arg(lost));
  }

  for (const auto& item : log_wrapper::ConsoleStorage::shared().logs()) {
    if (item.type == log_wrapper::LogItemType::error) return fail(4, item.message);
  }
  return 0;
}
