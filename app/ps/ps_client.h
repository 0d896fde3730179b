#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string_view>

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <QStringList>

#include "app/entity/login_entity.h"
#include "app/entity/ps/ps_cmd_entity.h"
#include "app/entity/ps/ps_cmd_response_entity.h"
#include "app/entity/ps/ps_config.h"
#include "foundation/base/async.h"

class ProvisionRun;

// The login reply's parts the runner needs. The default reads the stored login ("login_entity");
// start-up may hand in the account manager's live view instead.
struct PsLoginSource {
  std::function<BaseInfo()> baseInfo;
  // The cloud-storage token's "domain", where the scripts are downloaded from.
  std::function<QString()> qiniuDomain;

  // An absent or unreadable entry gives an empty reply and domain.
  static PsLoginSource fromStoredLogin();
};

// The runner's waits; tests shorten them, the defaults are the product's.
struct PSClientTimings {
  int pollIntervalMs = 200;
  int callbackDeadlineMs = 10000;
  // How long a provisioning waits for another window to finish with the shared include folder.
  int includeLockWaitMs = 120000;
  int includeLockRetryMs = 50;
};

// A script or settings file of a command that cannot be read or written.
class PsFileError : public std::runtime_error {
 public:
  explicit PsFileError(const QString& what) : std::runtime_error(what.toStdString()) {}
};

// The window's JSX runner: provisions the script files the plug-in runs, builds a command's
// script, has Photoshop run it and reads the script's answer from the callback file.
class PSClient {
 public:
  static constexpr std::string_view kTypeName = "PSClient";
  static inline const QString kCallbackFileName = QStringLiteral("runCallback.json");
  static inline const QString kBaseScript = QStringLiteral("ps.jsx");

  explicit PSClient(PsLoginSource login = PsLoginSource::fromStoredLogin(), PSClientTimings timings = {});
  ~PSClient();
  PSClient(const PSClient&) = delete;
  PSClient& operator=(const PSClient&) = delete;

  // Start-up wires the account manager in once it exists.
  void setLoginSource(PsLoginSource login);

  // Makes sure this window's run has provisioned the scripts; a check made while another is
  // running in this window waits for that one and answers its result.
  QCoro::Task<bool> checkEnvAndDownload();
  // Writes every script of the list into `targetFolder` (default: the include folder itself);
  // the base script's includes always point at the include folder. False when one could not be
  // had (a download without data or without a valid signature, a missing asset, a failed write).
  QCoro::Task<bool> downloadJSX(QString targetFolder = {});
  // The base script followed by the command's call, unfilled. Raises PsFileError when the base
  // script cannot be read, TextDecodeError when a release build's script does not unscramble.
  QCoro::Task<QString> runJSX(EnumPSCmd cmd);
  // Sets include_folder, callback_file_name and callback_tag in entity.params before it first
  // suspends, then runs the command on its own copy: the caller's entity need not outlive it.
  QCoro::Task<std::optional<PSCmdResponseEntity>> doCommand(PSCmdEntity& entity);
  // The export folder of generation `pid`, created when missing, with a closing "/".
  QCoro::Task<QString> getOutputFolder(QString pid);
  // Nothing when the file does not exist; raises PsFileError when it cannot be read or parsed.
  QCoro::Task<std::optional<PSConfig>> getPSConfig(QString path);
  // Replaces the file atomically; raises PsFileError when it cannot be written.
  void saveConfig(const QString& path, const Json& json);

  bool isReady() const { return ready_; }
  QString mainJSX() const;
  QStringList getJSXFiles() const;
  std::int64_t version() const;
  QString getIncludeFolder() const;
  // Non-release builds read the scripts from "jsx/" beside the program first.
  static QString getIncludeSourceFolder();
  QString callText(EnumPSCmd cmd) const;
  // "time_<epoch ms>_<process id>"; the milliseconds rise strictly from one tag to the next.
  static QString nextCallbackTag();

 private:
  QCoro::Task<std::optional<PSCmdResponseEntity>> runCommand(PSCmdEntity entity);
  QCoro::Task<bool> provision();
  QCoro::Task<std::optional<QByteArray>> fetchSignedScript(QString name, std::int64_t version);
  QString appSupportPath() const;

  PsLoginSource login_;
  PSClientTimings timings_;
  mutable QString appSupportPath_;
  bool ready_ = false;
  QString cachedBaseScript_;
  std::shared_ptr<ProvisionRun> running_;
  base::Lifetime lifetime_;
};

// Registers this window's one PSClient.
void RegisterPSClient(PsLoginSource login = PsLoginSource::fromStoredLogin(), PSClientTimings timings = {});
