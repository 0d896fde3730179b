#pragma once

#include <QPointer>
#include <QWidget>

#include "app/widgets/dialogs/app_upgrade_flow.h"
#include "app/widgets/ui_services/dialog_layer.h"

namespace dialogs {

class DialogText;

// The bar of the upgrade download with its text centred over it.
class UpgradeProgressBar : public QWidget {
  Q_OBJECT
 public:
  explicit UpgradeProgressBar(QWidget* parent = nullptr);

  void setProgress(double progress, const QString& text);
  double progress() const { return progress_; }
  const QString& text() const { return text_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  double progress_ = 0;
  QString text_;
};

// Offers the version the service announced; every text comes from the service's answer. Spans the
// window's width less a margin on either side.
class AppUpgradeDialog : public QWidget {
  Q_OBJECT
 public:
  explicit AppUpgradeDialog(NewVersionEntity entity, AppUpgradeFlow::Options options = {}, QWidget* parent = nullptr);

  // Shown the way the main frame shows it: a tap on the mask never closes it.
  static DialogId show(NewVersionEntity entity, AppUpgradeFlow::Options options = {});

  AppUpgradeFlow* flow() const { return flow_; }
  QWidget* cancelButton() const { return cancelButton_; }
  QWidget* confirmButton() const { return confirmButton_; }
  // The install button as it shows now: in the gradient once the installer is ready, grey before.
  QWidget* installButton() const;
  UpgradeProgressBar* progressBar() const { return progressBar_; }
  DialogText* info() const { return info_; }

 private:
  void refresh();
  void onCancel();
  void onInstall();

  AppUpgradeFlow* flow_;
  QWidget* panel_ = nullptr;
  DialogText* info_ = nullptr;
  UpgradeProgressBar* progressBar_ = nullptr;
  QWidget* cancelButton_ = nullptr;
  QWidget* cancelGap_ = nullptr;
  QWidget* confirmButton_ = nullptr;
  QWidget* installReadyButton_ = nullptr;
  QWidget* installWaitingButton_ = nullptr;
};

}  // namespace dialogs
