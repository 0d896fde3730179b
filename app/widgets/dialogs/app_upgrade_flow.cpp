#include "app/widgets/dialogs/app_upgrade_flow.h"

#include <stdexcept>

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QPointer>

#include "app/l10n/i18n.h"
#include "app/net/base_request.h"
#include "app/net/net_x.h"
#include "app/photoshop/cmd_utils.h"
#include "app/utils/process_launcher.h"
#include "app/widgets/dialogs/installer_file.h"
#include "app/widgets/ui_services/uix.h"
#include "foundation/base/async.h"
#include "foundation/log_wrapper/log_x.h"
#include "foundation/netx_wrapper/netx_cancel_token.h"

namespace dialogs {
namespace {

constexpr double kBytesPerMegabyte = 1024.0 * 1024.0;

// Touches nothing of the flow: the dialog may be gone while the file manager answers.
QCoro::Task<void> startInstallerFile(QString path, OsKind os) {
  try {
    switch (os) {
      case OsKind::windows: {
        const QStringList arguments{QString::fromLatin1(" start ")};
        if (!ProcessLauncher::current().startDetached(path, arguments))
          throw std::runtime_error("the installer did not start");
        break;
      }
      case OsKind::mac: {
        UIX::of().showCenterToast(QString::fromUtf8("请双击安装：") + QFileInfo(path).fileName());
        const QStringList arguments{QString::fromLatin1("-R"), path};
        auto showing =
            ProcessLauncher::current().run(QString::fromLatin1(photoshop::CmdUtils::kMacOpenProgram), arguments);
        co_await std::move(showing);
        break;
      }
      default:
        break;
    }
  } catch (const std::exception& e) {
    LogX::e(QStringLiteral("install err = ") + QString::fromUtf8(e.what()));
  }
}

// Whether the file at `path` has the digest `md5`; read on a worker thread. Touches nothing of the
// flow, which may be gone when the answer comes.
QCoro::Task<bool> installerDigestIs(QString path, QString md5) {
  auto hashing = installer_file::md5OfInWorker(std::move(path));
  const std::optional<QString> digest = co_await std::move(hashing);
  co_return digest.has_value() && *digest == md5;
}

}  // namespace

QString upgradeProgressText(qint64 received, qint64 total) {
  if (total <= 0) return QString::number(double(received) / kBytesPerMegabyte, 'f', 1) + QStringLiteral(" MB");
  return QString::number(double(received) / double(total) * 100.0, 'f', 1) + u'%';
}

AppUpgradeFlow::AppUpgradeFlow(NewVersionEntity entity, Options options, QObject* parent)
    : QObject(parent), entity_(std::move(entity)), options_(std::move(options)) {}

AppUpgradeFlow::~AppUpgradeFlow() {
  // The owner is going away: nothing may reach it from the cancelled download.
  blockSignals(true);
  cancelDownload();
}

void AppUpgradeFlow::cancelDownload() {
  if (auto token = std::move(cancelToken_)) token->cancel(QStringLiteral("upgrade dialog closed"));
}

void AppUpgradeFlow::setPhase(Phase phase, double progress, QString text) {
  phase_ = phase;
  progress_ = progress;
  progressText_ = std::move(text);
  emit changed();
}

void AppUpgradeFlow::clickDownload() {
  if (phase_ != Phase::offer) return;
  setPhase(Phase::downloading, 0, QStringLiteral("0%"));
  const QString folder = options_.downloadFolder ? options_.downloadFolder() : installer_file::downloadFolder();
  filePath_ = folder + u'/' + installer_file::nameFromUrl(entity_.url, options_.os);
  // One token covers the check of a file already there and the download after it.
  auto token = std::make_shared<netx_wrapper::NetXCancelToken>();
  cancelToken_ = token;
  base::launch(useOrDownload(filePath_, token), QStringLiteral("upgrade download"));
}

QCoro::Task<void> AppUpgradeFlow::useOrDownload(QString path, std::shared_ptr<netx_wrapper::NetXCancelToken> token) {
  QPointer<AppUpgradeFlow> self(this);
  if (QFileInfo(path).isFile()) {
    auto checking = installerDigestIs(path, entity_.md5);
    const bool isVerified = co_await std::move(checking);
    if (token->isCancelled() || !self) co_return;
    if (isVerified) {
      cancelToken_.reset();
      setPhase(Phase::ready, 1, QStringLiteral("100.0%"));
      co_return;
    }
  }
  const QString url = entity_.url + QStringLiteral("?v=") + QString::number(QDateTime::currentMSecsSinceEpoch());
  auto downloading = download(url, path, token);
  co_await std::move(downloading);
}

QCoro::Task<void> AppUpgradeFlow::download(QString url, QString path,
                                           std::shared_ptr<netx_wrapper::NetXCancelToken> token) {
  auto request = std::make_shared<DownloadRequest>(url, path);
  request->cancelToken = token;
  request->maxDownloadBytes = installer_file::kMaxInstallerBytes;
  QPointer<AppUpgradeFlow> self(this);
  // Named before the co_await: temporaries inside a co_await expression are not safe with this compiler.
  netx_wrapper::NetXHttpClient::ProgressCallback onProgress = [self, token](qint64 received, qint64 total) {
    if (self && !token->isCancelled()) self->onProgress(received, total);
  };
  auto downloading = NetX::download(request, std::move(onProgress));
  const auto result = co_await std::move(downloading);
  // Cancelled: the dialog is closing or gone, and there is nobody to tell.
  if (token->isCancelled() || !self) co_return;
  if (!result) {
    cancelToken_.reset();
    backToOffer(I18N::text(l10n::LangKey::net_error_try3));
    co_return;
  }
  // NetX.download has closed the file and moved it into place: the digest covers the whole file.
  const QString md5 = entity_.md5;
  auto checking = installerDigestIs(path, md5);
  const bool isVerified = co_await std::move(checking);
  if (token->isCancelled() || !self) co_return;
  cancelToken_.reset();
  if (!isVerified) {
    LogX::w(QStringLiteral("upgrade: the downloaded installer's digest is not ") + md5);
    QFile::remove(path);
    backToOffer(I18N::text(l10n::LangKey::now_error));
    co_return;
  }
  setPhase(Phase::ready, 1, QStringLiteral("100.0%"));
}

void AppUpgradeFlow::onProgress(qint64 received, qint64 total) {
  if (phase_ != Phase::downloading) return;
  if (total > 0) progress_ = std::clamp(double(received) / double(total), 0.0, 1.0);
  progressText_ = upgradeProgressText(received, total);
  emit changed();
}

void AppUpgradeFlow::backToOffer(const QString& toast) {
  UIX::of().showToast(toast);
  setPhase(Phase::offer, 0, QStringLiteral("0%"));
}

QCoro::Task<void> AppUpgradeFlow::install() {
  if (phase_ != Phase::ready || isCheckingInstall_) co_return;
  isCheckingInstall_ = true;
  QPointer<AppUpgradeFlow> self(this);
  const QString path = filePath_;
  const OsKind os = options_.os;
  auto checking = installerDigestIs(path, entity_.md5);
  const bool isVerified = co_await std::move(checking);
  // The dialog left while the file was read: nobody asks for the installer any more.
  if (!self) co_return;
  isCheckingInstall_ = false;
  if (!isVerified) {
    // Changed or removed since it was checked: never run it; a new download can replace it.
    backToOffer(I18N::text(l10n::LangKey::now_error));
    co_return;
  }
  auto starting = startInstallerFile(path, os);
  co_await std::move(starting);
}

}  // namespace dialogs
