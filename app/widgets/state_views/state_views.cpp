/*
 * Builds the widgets for state specs and swaps them in front of a body's content. buildStateView
 * turns a plan into nothing, a LoadingBox or an EmptyStateView. StateSwitch keeps the content in a
 * stacked layout and replaces its single state view on each showPlan. The two wrappers compute the
 * plan from a page status or a list state and choose the button callback.
 */
#include "app/widgets/state_views/state_views.h"

#include <cmath>

#include <QPainter>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "app/l10n/asset_x.h"
#include "app/plateform_adapter/screen_adapter2.h"
#include "app/theme/theme.h"
#include "app/widgets/common/units.h"
#include "app/widgets/fonts/font_style.h"
#include "app/widgets/image_loader/asset_image.h"
#include "app/widgets/ui_services/loading_view.h"
#include "foundation/widget_collections/scale_tap.h"

namespace widgets {
namespace {

namespace svm = theme::metrics;

}  // namespace

LoadingBox::LoadingBox(const QColor& background, QRgb dots, double dotsDesignSize, QWidget* parent)
    : QWidget(parent), background_(background), dots_(new LoadingView(dots, dotsDesignSize, this)) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // The dots get a fixed square of the design size in pixels, and the centred alignment keeps them
  // in the middle however large the box grows.
  const int size = sdPx(dotsDesignSize);
  dots_->setFixedSize(size, size);
  layout->addWidget(dots_, 0, Qt::AlignCenter);
}

void LoadingBox::paintEvent(QPaintEvent*) {
  // A fully transparent background skips painting, so whatever is behind the box stays visible.
  if (background_.alpha() == 0) return;
  QPainter painter(this);
  painter.fillRect(rect(), background_);
}

// A null image gets an empty placeholder widget, so the column keeps its shape.
EmptyStateView::EmptyStateView(QWidget* image, const QString& text, const std::optional<QString>& buttonText,
                               std::function<void()> onTap, QWidget* parent)
    : QWidget(parent), image_(image ? image : new QWidget()) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  auto* column = new QVBoxLayout(this);
  // The side margins reuse the image-text gap, so wrapped text keeps that distance from the edges.
  column->setContentsMargins(sdPx(svm::stateImageTextGap), 0, sdPx(svm::stateImageTextGap), 0);
  column->setSpacing(0);
  // This stretch and the one at the end centre the column vertically.
  column->addStretch(1);
  column->addWidget(image_, 0, Qt::AlignHCenter);
  column->addSpacing(sdPx(svm::stateImageTextGap));
  TextStyle style;
  style.color = themeColor(theme::colors::white);
  style.fontSize = sd(svm::stateTextSize);
  style.height = 1.0;
  label_ = new TextView(text, style, Qt::AlignCenter);
  label_->setWordWrap(true);
  column->addWidget(label_);
  if (buttonText) {
    buttonText_ = *buttonText;
    column->addSpacing(sdPx(svm::stateTextButtonGap));
    // The face holds the background image and the caption at the button's design size; the tap
    // control wraps it.
    auto* face = new QWidget();
    face->setFixedSize(sdPx(svm::stateButtonWidth), sdPx(svm::stateButtonHeight));
    auto* background = new AssetImage(AssetX::imagePath(QStringLiteral("loading_error_btn_bg.png")),
                                      QSizeF(face->size()), ImageFit::contain, face);
    TextStyle buttonStyle;
    buttonStyle.color = themeColor(theme::colors::white);
    buttonStyle.fontSize = sd(svm::stateButtonTextSize);
    buttonStyle.height = 1.0;
    auto* caption = new TextView(*buttonText, buttonStyle, Qt::AlignCenter, face);
    caption->setGeometry(face->rect());
    // Lowering the background keeps the caption drawn above it.
    background->lower();
    // The tap does nothing without a callback, but the press effect still shows.
    button_ = new widget_collections::ImageTap(onTap ? std::move(onTap) : std::function<void()>(), face);
    button_->setFixedSize(face->size());
    column->addWidget(button_, 0, Qt::AlignHCenter);
  }
  column->addStretch(1);
}

void EmptyStateView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // Unlike LoadingBox, this view always paints the state background.
  painter.fillRect(rect(), QColor::fromRgba(theme::colors::stateBackground));
}

EmptyStateView* emptyStateWidget(QWidget* image, const QString& text, const std::optional<QString>& buttonText,
                                 std::function<void()> onTap) {
  return new EmptyStateView(image, text, buttonText, std::move(onTap));
}

QWidget* buildStateView(const StateViewPlan& plan, std::function<void()> onButton) {
  switch (plan.kind) {
    case StateViewPlan::Kind::content:
      return nullptr;
    case StateViewPlan::Kind::loading:
      return new LoadingBox(plan.background, plan.dots.rgba(), plan.dotsSize);
    case StateViewPlan::Kind::stateView:
      break;
  }
  // The design size is scaled by sd before the image loads.
  auto* image = new AssetImage(plan.imageAsset, QSizeF(sd(plan.imageSize.width()), sd(plan.imageSize.height())));
  // A plan with action none drops onButton, so its button still shows its text but a tap runs
  // nothing.
  return emptyStateWidget(image, plan.text(), plan.buttonText(),
                          plan.action == StateViewPlan::Action::none ? std::function<void()>() : std::move(onButton));
}

// A null content becomes an empty placeholder. The content is the stack's first widget, and
// showPlan never removes it.
StateSwitch::StateSwitch(QWidget* content, QWidget* parent)
    : QWidget(parent), content_(content ? content : new QWidget()), stack_(new QStackedLayout(this)) {
  stack_->setContentsMargins(0, 0, 0, 0);
  stack_->addWidget(content_);
}

void StateSwitch::showPlan(const StateViewPlan& plan, std::function<void()> onButton) {
  // At most one state view sits in the stack besides the content, so the previous one is taken out
  // before the new one is built.
  if (stateView_) {
    stack_->removeWidget(stateView_);
    stateView_->hide();
    // The old view may hold the button whose tap is running this very switch.
    stateView_->deleteLater();
    stateView_ = nullptr;
  }
  // A null result, for the content kind, brings the content back to the front.
  stateView_ = buildStateView(plan, std::move(onButton));
  if (stateView_) {
    stack_->addWidget(stateView_);
    stack_->setCurrentWidget(stateView_);
  } else {
    stack_->setCurrentWidget(content_);
  }
}

LoadingPageWrapper::LoadingPageWrapper(bramble::ViewStat stat, QWidget* child, QWidget* parent)
    : StateSwitch(child, parent), stat_(stat) {
  showPlan(pageStateView(stat_), {});
}

void LoadingPageWrapper::setViewStat(bramble::ViewStat stat) {
  // The same status again returns early, so the current view and any state it holds are not
  // rebuilt.
  if (stat == stat_) return;
  stat_ = stat;
  showPlan(pageStateView(stat_), {});
}

LoadingPageWrapper* LoadingPageWrapper::builder(bramble::ViewStat stat, QWidget* child) {
  return new LoadingPageWrapper(stat, child);
}

SuperListViewWrapper::SuperListViewWrapper(widget_collections::SuperListState state, QWidget* content,
                                           std::function<void()> onRefresh, std::function<void()> onRetry,
                                           LoadingStyle style, QWidget* parent)
    : StateSwitch(content, parent), state_(state), style_(std::move(style)) {
  const StateViewPlan plan = listStateView(state_, style_);
  // Only the refresh action takes onRefresh; every other plan gets onRetry, which buildStateView
  // drops when the action is none.
  showPlan(plan, plan.action == StateViewPlan::Action::refresh ? std::move(onRefresh) : std::move(onRetry));
}

SuperListViewWrapper* SuperListViewWrapper::builder(widget_collections::SuperListState state, QWidget* content,
                                                    std::function<void()> onRefresh, std::function<void()> onRetry,
                                                    LoadingStyle style) {
  return new SuperListViewWrapper(state, content, std::move(onRefresh), std::move(onRetry), std::move(style));
}

}  // namespace widgets
