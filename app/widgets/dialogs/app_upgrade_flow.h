#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QCoroTask>
#include <QObject>
#include <QString>

#include "app/entity/new_version_entity.h"
#include "app/plateform_adapter/os_kind.h"

namespace netx_wrapper {
class NetXCancelToken;
}

namespace dialogs {

// Where the upgrade flow puts the installer and which system's install step it takes.
struct AppUpgradeOptions {
  // The folder the installer goes into; the system's downloads folder when unset.
  std::function<QString()> downloadFolder;
  OsKind os = currentOs();
};

// What the upgrade dialog does: offer the new version, download its installer into the downloads
// folder, check it and start it. The dialog only draws this.
//
// A download that fails, or a file whose digest is not the announced one, returns to the offer with
// a toast, so even a forced update can always be tried again. The digest is taken only of the
// finished file, after it was closed and moved into place, and on a worker thread: the phase moves
// on once it is known.
class AppUpgradeFlow : public QObject {
  Q_OBJECT
 public:
  enum class Phase {
    offer,        // the description and the confirm button
    downloading,  // the progress bar; the install button waits
    ready,        // a verified installer is in the folder
  };

  using Options = AppUpgradeOptions;

  explicit AppUpgradeFlow(NewVersionEntity entity, Options options = {}, QObject* parent = nullptr);
  // A download still under way is cancelled; nothing is left under the installer's name.
  ~AppUpgradeFlow() override;

  const NewVersionEntity& entity() const { return entity_; }
  bool isForced() const { return entity_.forceUpdate == 1; }
  Phase phase() const { return phase_; }
  bool isDownloading() const { return phase_ != Phase::offer; }
  double progress() const { return progress_; }
  const QString& progressText() const { return progressText_; }
  const QString& filePath() const { return filePath_; }

  // The confirm button: uses a verified installer already in the folder, else downloads one. Does
  // nothing while a download runs or once the installer is ready.
  void clickDownload();
  // The install button: does nothing until the installer is ready; checks its digest again and
  // starts it (Windows) or shows it in the file manager (macOS).
  QCoro::Task<void> install();
  // Stops a download under way, as when the user leaves the dialog.
  void cancelDownload();

 signals:
  void changed();

 private:
  QCoro::Task<void> useOrDownload(QString path, std::shared_ptr<netx_wrapper::NetXCancelToken> token);
  QCoro::Task<void> download(QString url, QString path, std::shared_ptr<netx_wrapper::NetXCancelToken> token);
  void setPhase(Phase phase, double progress, QString text);
  void onProgress(qint64 received, qint64 total);
  void backToOffer(const QString& toast);

  NewVersionEntity entity_;
  Options options_;
  Phase phase_ = Phase::offer;
  double progress_ = 0;
  QString progressText_ = QStringLiteral("0%");
  QString filePath_;
  std::shared_ptr<netx_wrapper::NetXCancelToken> cancelToken_;
  bool isCheckingInstall_ = false;
};

// The progress text of received / total: one decimal and "%" ("42.5%"); with an unknown total the
// megabytes received so far ("3.2 MB").
QString upgradeProgressText(qint64 received, qint64 total);

}  // namespace dialogs
