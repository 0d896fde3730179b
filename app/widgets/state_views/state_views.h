#pragma once

#include <functional>
#include <optional>

#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>

#include "app/widgets/state_views/state_view_plan.h"

class LoadingView;
class QStackedLayout;

namespace widgets {

class TextView;

// A box filling its space in one colour with the hexagon dots centred.
class LoadingBox : public QWidget {
  Q_OBJECT
 public:
  LoadingBox(const QColor& background, QRgb dots, double dotsDesignSize, QWidget* parent = nullptr);

  QColor background() const { return background_; }
  LoadingView* dots() const { return dots_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor background_;
  LoadingView* dots_;
};

// The state views' common look: a grey box filling its space with a centred column of a picture,
// a line of text and, when it has a button text, a button below.
class EmptyStateView : public QWidget {
  Q_OBJECT
 public:
  EmptyStateView(QWidget* image, const QString& text, const std::optional<QString>& buttonText,
                 std::function<void()> onTap, QWidget* parent = nullptr);

  QWidget* image() const { return image_; }
  TextView* label() const { return label_; }
  // Null without a button text.
  QWidget* button() const { return button_; }
  QString buttonText() const { return buttonText_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QWidget* image_;
  TextView* label_;
  QWidget* button_ = nullptr;
  QString buttonText_;
};

EmptyStateView* emptyStateWidget(QWidget* image, const QString& text,
                                 const std::optional<QString>& buttonText = std::nullopt,
                                 std::function<void()> onTap = {});

// The view a plan describes, with the action its button runs. Null for Kind::content.
QWidget* buildStateView(const StateViewPlan& plan, std::function<void()> onButton);

// A body that shows its content or the view of its status. It owns the content and keeps it while
// another view is up, so a page keeps its view's state across loading phases.
class StateSwitch : public QWidget {
  Q_OBJECT
 public:
  explicit StateSwitch(QWidget* content, QWidget* parent = nullptr);

  QWidget* content() const { return content_; }
  // The loading or state view on show; null while the content shows.
  QWidget* stateView() const { return stateView_; }
  bool isShowingContent() const { return !stateView_; }

 protected:
  void showPlan(const StateViewPlan& plan, std::function<void()> onButton);

 private:
  QPointer<QWidget> content_;
  QWidget* stateView_ = nullptr;
  QStackedLayout* stack_;
};

// A page body by its view status: loading dots, the page, or the error and time-out views.
class LoadingPageWrapper : public StateSwitch {
  Q_OBJECT
 public:
  LoadingPageWrapper(bramble::ViewStat stat, QWidget* child, QWidget* parent = nullptr);

  bramble::ViewStat viewStat() const { return stat_; }
  void setViewStat(bramble::ViewStat stat);

  // Takes the child; the page keeps the wrapper and sets each new status on it.
  static LoadingPageWrapper* builder(bramble::ViewStat stat, QWidget* child);

 private:
  bramble::ViewStat stat_;
};

// A list body by its list state: loading dots, the list, or the empty, error and time-out views.
// The empty view's refresh button runs onRefresh, the error and time-out views' retry runs onRetry.
class SuperListViewWrapper : public StateSwitch {
  Q_OBJECT
 public:
  SuperListViewWrapper(widget_collections::SuperListState state, QWidget* content, std::function<void()> onRefresh,
                       std::function<void()> onRetry, LoadingStyle style, QWidget* parent = nullptr);

  widget_collections::SuperListState state() const { return state_; }
  const LoadingStyle& style() const { return style_; }

  // Takes the content.
  static SuperListViewWrapper* builder(widget_collections::SuperListState state, QWidget* content,
                                       std::function<void()> onRefresh, std::function<void()> onRetry,
                                       LoadingStyle style);

 private:
  widget_collections::SuperListState state_;
  LoadingStyle style_;
};

}  // namespace widgets
