#pragma once

#include <memory>

#include <QPointer>
#include <QWidget>

#include "foundation/widget_collections/refresh_controller.h"

class QVBoxLayout;

namespace widget_collections {

// The pull-to-refresh control around a list body: a header above, the content, a load-more footer
// below. Our lists switch both pulling gestures off (they load at their start, on a reset and from
// their retry buttons), so the control carries no gesture handling: the switches only decide
// whether the header and footer are ever put on screen.
class SmartRefresher : public QWidget {
  Q_OBJECT
 public:
  struct Options {
    bool enablePullDown = false;
    bool enablePullUp = false;
    bool enableTwoLevel = false;
    int headerHeight = 60;
    int headerCompleteDurationMs = 600;  // how long a finished refresh stays on the header
    bool headerFollowsContent = true;
    int footerHeight = 60;
    bool footerShownAlways = true;
  };

  SmartRefresher(RefreshController* controller, const Options& options, QWidget* parent = nullptr);

  RefreshController* controller() const { return controller_; }
  const Options& options() const { return options_; }

  // Each takes ownership of the new part and retires the old one; null means an empty part.
  void setHeader(QWidget* header);
  void setFooter(QWidget* footer);
  void setContent(QWidget* content);

  QWidget* header() const { return header_; }
  QWidget* footer() const { return footer_; }
  QWidget* content() const { return content_; }

 private:
  QWidget* replace(QWidget* old, QWidget* fresh, int index);
  void updatePartsVisibility();

  QPointer<RefreshController> controller_;
  Options options_;
  QVBoxLayout* layout_;
  QWidget* header_ = nullptr;
  QWidget* content_ = nullptr;
  QWidget* footer_ = nullptr;
};

}  // namespace widget_collections
