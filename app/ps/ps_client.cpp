#include "app/ps/ps_client.h"

#include <QCoreApplication>
#include <QCoroSignal>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>
#include <QStandardPaths>

#include "app/global/build_config.h"
#include "app/grpc/jsx_client.h"
#include "app/l10n/asset_x.h"
#include "app/net/base_request.h"
#include "app/net/net_x.h"
#include "app/ps/callback_waiter.h"
#include "app/ps/jsx_template.h"
#include "app/ps/provision_run.h"
#include "app/ps/ps_code.h"
#include "app/ps/script_signature.h"
#include "app/utils/utils.h"
#include "foundation/base/async.h"
#include "foundation/base/json_limits.h"
#include "foundation/log_wrapper/log_x.h"
#include "foundation/services_wrapper/services_factory.h"
#include "foundation/storage_wrapper/sp.h"

namespace {
const QStringList kDevScriptList = {QStringLiteral("json2.js"), QStringLiteral("ps.jsx"), QStringLiteral("lumetra.jsx"),
                                    QStringLiteral("utils.js"), QStringLiteral("run.jsx")};

PSCmdResponseEntity runnerAnswer(int code) {
  PSCmdResponseEntity answer;
  answer.code = code;
  return answer;
}

QString forwardSlashes(QString path) { return path.replace(QLatin1Char('\\'), QLatin1Char('/')); }

std::optional<LoginEntity> storedLogin() {
  try {
    const std::optional<QString> text = storage_wrapper::SP().get<QString>(QStringLiteral("login_entity"));
    if (!text || text->isEmpty()) return std::nullopt;
    const Json json = base::parseJsonOrDiscarded(*text);
    if (!json.is_object()) return std::nullopt;
    return LoginEntity::fromJson(json);
  } catch (const std::exception& error) {
    LogX::w(QStringLiteral("stored login unreadable for the JSX runner: ") + QString::fromUtf8(error.what()));
    return std::nullopt;
  }
}

bool writeUtf8(const QString& path, const QString& text) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  file.write(text.toUtf8());
  return file.commit();
}

// Puts the freshly written staging folder in place of `target` with renames only, so a window
// whose command is running never sees a half-filled include folder.
bool swapIn(const QString& staging, const QString& target, const QString& aside) {
  QDir dir;
  QDir(aside).removeRecursively();
  if (QFileInfo::exists(target) && !dir.rename(target, aside)) return false;
  if (!dir.rename(staging, target)) {
    dir.rename(aside, target);
    return false;
  }
  QDir(aside).removeRecursively();
  return true;
}

}  // namespace

PsLoginSource PsLoginSource::fromStoredLogin() {
  return PsLoginSource{[] {
                         const std::optional<LoginEntity> login = storedLogin();
                         return login ? login->baseInfo : BaseInfo{};
                       },
                       [] {
                         const std::optional<LoginEntity> login = storedLogin();
                         return login ? login->qiniu_token.domain : QString();
                       }};
}

PSClient::PSClient(PsLoginSource login, PSClientTimings timings) : login_(std::move(login)), timings_(timings) {}

PSClient::~PSClient() = default;

void PSClient::setLoginSource(PsLoginSource login) { login_ = std::move(login); }

QString PSClient::appSupportPath() const {
  if (appSupportPath_.isEmpty()) appSupportPath_ = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
  return appSupportPath_;
}

QString PSClient::mainJSX() const { return BuildConfig::get().isReleaseMode ? Utils::hash(kBaseScript) : kBaseScript; }

QStringList PSClient::getJSXFiles() const {
  if (!BuildConfig::get().isReleaseMode) return kDevScriptList;
  QStringList names;
  for (const QString& name : login_.baseInfo().jsx_list) names << Utils::hash(name);
  return names;
}

std::int64_t PSClient::version() const { return login_.baseInfo().version_jsx; }

QString PSClient::getIncludeFolder() const {
  return forwardSlashes(appSupportPath()) + QStringLiteral("/files/bin") + QString::number(version()) +
         (BuildConfig::get().isReleaseMode ? QString() : QStringLiteral("_debug")) + QLatin1Char('/');
}

QString PSClient::getIncludeSourceFolder() {
  // Beside the program (the build puts the scripts there), never the current folder: a window
  // started from another folder would otherwise provision whatever scripts that folder holds.
  return forwardSlashes(QCoreApplication::applicationDirPath()) + QStringLiteral("/jsx/");
}

QString PSClient::callText(EnumPSCmd cmd) const {
  const QString word = EnumPSCmdExtensionName(cmd);
  const Json cmds = login_.baseInfo().cmds;
  if (cmds.is_object() && cmds.contains(word.toStdString())) {
    const Json& entry = cmds.at(word.toStdString());
    if (entry.is_string()) {
      const QString text = QString::fromStdString(entry.get<std::string>());
      if (JsxTemplate::isPlainCall(text)) return text.trimmed();
    }
    LogX::w(QStringLiteral("ignoring the service's call for ") + word + QStringLiteral(": not a plain function call"));
  }
  switch (cmd) {
    case EnumPSCmd::getConfig:
      return QStringLiteral("RunGetSelectionConfig()");
    case EnumPSCmd::getImage:
      return QStringLiteral("RunGetImage()");
    case EnumPSCmd::pushImage:
      return QStringLiteral("RunPushImage()");
  }
  return QString();
}

QCoro::Task<bool> PSClient::checkEnvAndDownload() {
  appSupportPath_ = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
  if (ready_) co_return true;
  if (running_) {
    const std::shared_ptr<ProvisionRun> run = running_;
    if (run->isDone()) co_return run->result();
    co_return co_await qCoro(run.get(), &ProvisionRun::finished);
  }

  const auto run = std::make_shared<ProvisionRun>();
  running_ = run;
  const base::LifetimeGuard guard = lifetime_.guard();
  bool ok = false;
  try {
    ok = co_await provision();
  } catch (const std::exception& error) {
    LogX::e(QStringLiteral("JSX provisioning failed: ") + QString::fromUtf8(error.what()));
  }
  if (guard) {
    ready_ = ok;
    running_.reset();
  }
  run->finish(ok);
  co_return ok;
}

QCoro::Task<bool> PSClient::provision() {
  const base::LifetimeGuard guard = lifetime_.guard();
  const QString include = getIncludeFolder();
  const QString target = include.chopped(1);
  if (!QDir().mkpath(QFileInfo(target).path())) co_return false;

  // Every window shares the include folder: one provisions at a time, into a staging folder of
  // its own, and swaps the result in whole.
  QLockFile lock(target + QStringLiteral(".lock"));
  lock.setStaleLockTime(0);  // a slow download must not look stale; a dead holder still does
  const bool locked = co_await base::lockWithin(lock, timings_.includeLockWaitMs, timings_.includeLockRetryMs);
  if (!guard) co_return false;
  if (!locked) {
    LogX::e(QStringLiteral("JSX include folder stays locked: ") + target);
    co_return false;
  }
  const QString suffix = QString::number(QCoreApplication::applicationPid());
  const QString staging = target + QStringLiteral(".tmp-") + suffix;
  QDir(staging).removeRecursively();

  bool ok = false;
  try {
    ok = co_await downloadJSX(staging + QLatin1Char('/'));
  } catch (const std::exception& error) {
    LogX::e(QStringLiteral("JSX provisioning failed: ") + QString::fromUtf8(error.what()));
  }
  if (ok && guard)
    ok = swapIn(staging, target, target + QStringLiteral(".old-") + suffix);
  else
    ok = false;
  if (!ok) QDir(staging).removeRecursively();
  co_return ok;
}

QCoro::Task<bool> PSClient::downloadJSX(QString targetFolder) {
  const base::LifetimeGuard guard = lifetime_.guard();
  const BuildConfig& config = BuildConfig::get();
  const QString include = getIncludeFolder();
  const QString target = targetFolder.isEmpty() ? include : targetFolder;
  if (!QDir().mkpath(target)) {
    LogX::e(QStringLiteral("cannot create the JSX folder ") + target);
    co_return false;
  }
  const BaseInfo info = login_.baseInfo();
  const QString mainName = mainJSX();

  for (const QString& name : getJSXFiles()) {
    std::optional<QString> text;
    if (!config.isReleaseMode) {
      QFile local(getIncludeSourceFolder() + name);
      if (local.exists() && local.open(QIODevice::ReadOnly)) text = QString::fromUtf8(local.readAll());
    }
    if (!text) {
      if (config.isReleaseMode && config.jsxVersion < info.version_jsx) {
        LogX::d(QStringLiteral("JSX->") + name + QStringLiteral(" 使用本地 7牛 脚本"));
        const std::optional<QByteArray> bytes = co_await fetchSignedScript(name, info.version_jsx);
        if (!guard || !bytes) co_return false;
        text = QString::fromUtf8(*bytes);
      } else {
        LogX::d(QStringLiteral("JSX->") + name + QStringLiteral(" 使用本地 Assets 脚本"));
        text = QString::fromUtf8(AssetX::read(QStringLiteral("assets/text/") + name));
      }
    }
    if (name == mainName) text->replace(QStringLiteral("#include \""), QStringLiteral("#include \"") + include);
    if (!writeUtf8(target + name, *text)) {
      LogX::e(QStringLiteral("cannot write the JSX script ") + target + name);
      co_return false;
    }
  }
  co_return true;
}

QCoro::Task<std::optional<QByteArray>> PSClient::fetchSignedScript(QString name, std::int64_t version) {
  const BuildConfig& config = BuildConfig::get();
  const QString folder = login_.qiniuDomain() + QStringLiteral("jsx/") +
                         (config.testService ? QStringLiteral("debug") : QStringLiteral("release")) + QLatin1Char('/') +
                         QString::number(config.appVersion) + QLatin1Char('/');
  const QString query = QStringLiteral("?v=") + QString::number(version);
  const QString publicKey = config.jsxSigningPublicKey;

  auto scriptRequest = std::make_shared<GetRequest>();
  scriptRequest->_url = folder + name + query;
  scriptRequest->isLogResponse = false;
  scriptRequest->maxRawAnswerBytes = netx_wrapper::NetXAbsRequest::kMaxScriptAnswerBytes;
  const auto script = co_await NetX::send<QByteArray>(scriptRequest);
  if (!script.data) co_return std::nullopt;

  auto signatureRequest = std::make_shared<GetRequest>();
  signatureRequest->_url = folder + name + QStringLiteral(".sig") + query;
  signatureRequest->maxRawAnswerBytes = netx_wrapper::NetXAbsRequest::kMaxScriptAnswerBytes;
  const auto signature = co_await NetX::send<QByteArray>(signatureRequest);
  if (!signature.data || !ScriptSignature::verify(name, version, *script.data, *signature.data, publicKey)) {
    LogX::e(QStringLiteral("JSX->") + name + QStringLiteral(" rejected: no valid signature"));
    co_return std::nullopt;
  }
  co_return script.data;
}

QCoro::Task<QString> PSClient::runJSX(EnumPSCmd cmd) {
  if (cachedBaseScript_.isEmpty()) {
    const QString path = getIncludeFolder() + mainJSX();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) throw PsFileError(QStringLiteral("cannot read ") + path);
    QString text = QString::fromUtf8(file.readAll());
    if (BuildConfig::get().isReleaseMode) text = Utils::base64Decoder(Utils::decrypt(text));
    cachedBaseScript_ = text;
  }
  co_return cachedBaseScript_ + QStringLiteral(" \n ") + callText(cmd) + QStringLiteral(" \n");
}

QString PSClient::nextCallbackTag() {
  // Two commands started within one millisecond must not share a tag: the later one would take
  // the earlier one's answer. Windows are processes that may share an output folder, so the
  // process id keeps one window from taking another's answer of the same millisecond.
  static qint64 last = 0;
  qint64 now = QDateTime::currentMSecsSinceEpoch();
  if (now <= last) now = last + 1;
  last = now;
  return QStringLiteral("time_") + QString::number(now) + QLatin1Char('_') +
         QString::number(QCoreApplication::applicationPid());
}

QCoro::Task<std::optional<PSCmdResponseEntity>> PSClient::doCommand(PSCmdEntity& entity) {
  entity.params.include_folder = getIncludeFolder();
  entity.params.callback_file_name = kCallbackFileName;
  entity.params.callback_tag = nextCallbackTag();
  return runCommand(entity);
}

QCoro::Task<std::optional<PSCmdResponseEntity>> PSClient::runCommand(PSCmdEntity entity) {
  const base::LifetimeGuard guard = lifetime_.guard();
  const bool ready = co_await checkEnvAndDownload();
  if (!guard) co_return std::nullopt;
  if (!ready) co_return runnerAnswer(PSCode::kNotProvisioned);

  QString script;
  try {
    script = co_await runJSX(entity.cmd);
  } catch (const std::exception& error) {
    LogX::e(QStringLiteral("JSX base script unusable: ") + QString::fromUtf8(error.what()));
  }
  if (!guard) co_return std::nullopt;
  // Provisioned but unreadable is still "not provisioned" to the user.
  if (script.isEmpty()) co_return runnerAnswer(PSCode::kNotProvisioned);

  const Params& params = entity.params;
  const QString word = EnumPSCmdExtensionName(entity.cmd);
  const QString filled = JsxTemplate::fill(script, JsxTemplate::commandValues(params));
  LogX::d(QStringLiteral("PS 导出文件路径: ") + params.output_folder + QStringLiteral(" 命令：") + word);

  if (BuildConfig::get().testService) {
    const QString folder = params.output_folder + QStringLiteral("jsx/");
    QDir().mkpath(folder);
    const QString copy = folder + QStringLiteral("test_") + word + QLatin1Char('_') +
                         QString::number(QDateTime::currentMSecsSinceEpoch()) + QStringLiteral(".jsx");
    if (!writeUtf8(copy, filled)) LogX::w(QStringLiteral("cannot keep the test copy ") + copy);
  }

  const std::shared_ptr<ps_link::JsxClient> jsx = services_factory::ofShared<ps_link::JsxClient>();
  const bool sent = co_await jsx->docommand(filled);
  if (!guard) co_return std::nullopt;
  if (!sent) co_return runnerAnswer(PSCode::kCallFailed);

  CallbackWaiter waiter(params.output_folder, params.callback_file_name, params.callback_tag);
  co_return co_await waiter.wait(timings_.pollIntervalMs, timings_.callbackDeadlineMs);
}

QCoro::Task<QString> PSClient::getOutputFolder(QString pid) {
  const QString folder = forwardSlashes(appSupportPath()) + QStringLiteral("/export/") + pid + QLatin1Char('/');
  if (!QDir().mkpath(folder)) throw PsFileError(QStringLiteral("cannot create ") + folder);
  co_return folder;
}

QCoro::Task<std::optional<PSConfig>> PSClient::getPSConfig(QString path) {
  QFile file(path);
  if (!file.exists()) co_return std::nullopt;
  if (!file.open(QIODevice::ReadOnly)) throw PsFileError(QStringLiteral("cannot read ") + path);
  const Json json = base::parseJsonOrDiscarded(file.readAll());
  if (!json.is_object()) throw PsFileError(path + QStringLiteral(" is not a JSON object"));
  co_return PSConfig::fromJson(json);
}

void PSClient::saveConfig(const QString& path, const Json& json) {
  if (!writeUtf8(path, QString::fromStdString(json.dump()))) throw PsFileError(QStringLiteral("cannot write ") + path);
}

void RegisterPSClient(PsLoginSource login, PSClientTimings timings) {
  services_factory::registerInstance(std::make_shared<PSClient>(std::move(login), timings));
}
