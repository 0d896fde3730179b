/*
 * Draws the upgrade flow and forwards taps to it. UpgradeProgressBar paints a rounded track, a
 * filled part in proportion to the progress, and text centred over both. AppUpgradeDialog builds a
 * panel with the logo, the title, the info text, the progress bar and one row with all five
 * button-row widgets, all created up front. After that only their visibility changes, through
 * refresh, which runs once at the end of construction and again on every changed signal of the
 * flow. Confirm calls clickDownload, either install button starts install, and cancel stops the
 * download and closes the dialog.
 */
#include "app/widgets/dialogs/app_upgrade_dialog.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "app/plateform_adapter/screen_adapter2.h"
#include "app/widgets/dialogs/dialog_kit.h"
#include "app/widgets/dialogs/dialog_style.h"
#include "app/widgets/ui_services/uix.h"
#include "foundation/base/async.h"

namespace dialogs {
namespace {
namespace up = theme::dialog::upgrade;
}  // namespace

UpgradeProgressBar::UpgradeProgressBar(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TranslucentBackground);
  // The height is the larger of the bar and one line of the progress text, so text centred over a
  // thin bar is not clipped.
  setFixedHeight(std::max(px(up::progressHeight), QFontMetrics(semiboldText(up::progressTextSize).font()).height()));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void UpgradeProgressBar::setProgress(double progress, const QString& text) {
  // Out-of-range values are pinned, e.g. 1.3 becomes 1.0 and -0.2 becomes 0.
  progress_ = std::clamp(progress, 0.0, 1.0);
  text_ = text;
  update();
}

void UpgradeProgressBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const double barHeight = sd(up::progressHeight);
  // The track is centred vertically in the widget, which may be taller than the bar because of the
  // text.
  const QRectF track(0, (height() - barHeight) / 2, width(), barHeight);
  QPainterPath trackPath;
  trackPath.addRoundedRect(track, barHeight / 2, barHeight / 2);
  painter.fillPath(trackPath, QColor::fromRgba(theme::dialog::colors::progressTrack));
  // At zero progress only the empty track is drawn.
  if (progress_ > 0) {
    painter.save();
    painter.setClipPath(trackPath);
    QPainterPath bar;
    // The fill is at least one bar height wide, so a tiny progress still shows both round ends.
    // For example, with a height of 8 and a width of 200, progress 0.01 gives 2, which is drawn 8
    // wide. The clip keeps the fill inside the track.
    bar.addRoundedRect(QRectF(track.topLeft(), QSizeF(std::max(barHeight, track.width() * progress_), barHeight)),
                       barHeight / 2, barHeight / 2);
    painter.fillPath(bar, QColor::fromRgba(theme::dialog::colors::progressBar));
    painter.restore();
  }
  // The text spans the whole widget, so it sits centred over the track.
  widgets::paintText(painter, QRectF(rect()), text_, semiboldText(up::progressTextSize));
}

AppUpgradeDialog::AppUpgradeDialog(NewVersionEntity entity, AppUpgradeFlow::Options options, QWidget* parent)
    : QWidget(parent), flow_(new AppUpgradeFlow(std::move(entity), std::move(options), this)) {
  namespace m = theme::dialog::metrics;
  setObjectName(QStringLiteral("AppUpgradeDialog"));
  setAttribute(Qt::WA_TranslucentBackground);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  const NewVersionEntity& e = flow_->entity();

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(px(up::sideMargin), 0, px(up::sideMargin), 0);
  panel_ = new DialogPanel(theme::dialog::colors::panel, up::radius);
  outer->addWidget(panel_);

  auto* column = new QVBoxLayout(panel_);
  column->setContentsMargins(px(m::paddingSide), px(m::paddingTop), px(m::paddingSide), px(m::paddingBottom));
  column->setSpacing(0);
  column->addWidget(keyImage(l10n::LangImgKey::logo_name, QSizeF(up::logoWidth, up::logoHeight)), 0, Qt::AlignHCenter);
  column->addSpacing(px(8));
  // The texts keep to the logo's column, which fits the narrowest window the dialog opens in.
  const double textWidth = up::logoWidth;
  column->addWidget(new DialogText(e.title, semiboldText(up::titleSize), Qt::AlignHCenter, std::nullopt, textWidth), 0,
                    Qt::AlignHCenter);
  column->addSpacing(px(m::gapAfterTitle));
  // The description shows in the offer phase; refresh swaps it for the progress bar while
  // downloading.
  info_ = new DialogText(e.infoCode, semiboldText(up::infoSize), Qt::AlignHCenter, std::nullopt, textWidth);
  column->addWidget(info_, 0, Qt::AlignHCenter);
  progressBar_ = new UpgradeProgressBar;
  auto* barRow = new QHBoxLayout;
  barRow->setContentsMargins(px(up::progressSideMargin), 0, px(up::progressSideMargin), 0);
  barRow->addWidget(progressBar_);
  column->addLayout(barRow);
  column->addSpacing(px(m::gapAfterText + 6));

  const QSizeF buttonSize(up::buttonWidth, up::buttonHeight);
  cancelButton_ = commonButton(e.cancelText, secondaryFill(), buttonSize, up::buttonTextSize, [this] { onCancel(); });
  cancelButton_->setObjectName(QStringLiteral("cancelButton"));
  // This spacer is one pixel high and buttonGap wide. It hides together with cancel, so a forced
  // update's buttons stay centred without a stray gap.
  cancelGap_ = new QWidget;
  cancelGap_->setFixedSize(px(up::buttonGap), 1);
  confirmButton_ =
      commonButton(e.confirmText, primaryFill(), buttonSize, up::buttonTextSize, [this] { flow_->clickDownload(); });
  confirmButton_->setObjectName(QStringLiteral("confirmButton"));
  // The two install buttons share an object name and an action. The ready one uses the primary
  // fill and the waiting one the secondary fill; refresh shows at most one of them.
  installReadyButton_ =
      commonButton(e.completeText, primaryFill(), buttonSize, up::buttonTextSize, [this] { onInstall(); });
  installReadyButton_->setObjectName(QStringLiteral("installButton"));
  installWaitingButton_ =
      commonButton(e.completeText, secondaryFill(), buttonSize, up::buttonTextSize, [this] { onInstall(); });
  installWaitingButton_->setObjectName(QStringLiteral("installButton"));
  auto* row = new QHBoxLayout;
  row->setSpacing(0);
  row->addStretch();
  // The stretches on both sides centre whichever of these widgets are visible.
  for (QWidget* w : {cancelButton_, cancelGap_, confirmButton_, installWaitingButton_, installReadyButton_})
    row->addWidget(w);
  row->addStretch();
  column->addLayout(row);

  // Connected before the first refresh, so no change between building and showing is missed.
  connect(flow_, &AppUpgradeFlow::changed, this, &AppUpgradeDialog::refresh);
  refresh();
}

DialogId AppUpgradeDialog::show(NewVersionEntity entity, AppUpgradeFlow::Options options) {
  return UIX::of().showDialog(new AppUpgradeDialog(std::move(entity), std::move(options)), false);
}

QWidget* AppUpgradeDialog::installButton() const {
  // Outside the ready phase this returns the grey button, even in the offer phase, when it is
  // hidden.
  return flow_->phase() == AppUpgradeFlow::Phase::ready ? installReadyButton_ : installWaitingButton_;
}

// Offer shows the info text and confirm. Downloading shows the bar and the grey install button.
// Ready shows the bar and the primary install button. isDownloading is true in both of the last
// two phases. Cancel and its gap hide whenever the update is forced.
void AppUpgradeDialog::refresh() {
  const bool isDownloading = flow_->isDownloading();
  const bool isReady = flow_->phase() == AppUpgradeFlow::Phase::ready;
  cancelButton_->setVisible(!flow_->isForced());
  cancelGap_->setVisible(!flow_->isForced());
  info_->setVisible(!isDownloading);
  progressBar_->setVisible(isDownloading);
  // The progress is pushed even while the bar is hidden, so it is current when the bar appears.
  progressBar_->setProgress(flow_->progress(), flow_->progressText());
  confirmButton_->setVisible(!isDownloading);
  installWaitingButton_->setVisible(isDownloading && !isReady);
  installReadyButton_->setVisible(isReady);
}

void AppUpgradeDialog::onCancel() {
  // This guard holds even though the button is hidden for a forced update.
  if (flow_->isForced()) return;
  // The download is cancelled before the close, so nothing from it reaches a closing dialog.
  flow_->cancelDownload();
  UIX::of().closeDialogOf(this);
}

// The install task runs without being awaited; the flow itself ignores further taps while it
// checks the digest.
void AppUpgradeDialog::onInstall() { base::launch(flow_->install(), QStringLiteral("upgrade install")); }

}  // namespace dialogs
