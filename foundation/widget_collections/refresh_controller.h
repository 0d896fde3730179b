#pragma once

#include <optional>

#include <QObject>

namespace widget_collections {

// What the pull-down header reports about the last refresh.
enum class RefreshStatus { idle, refreshing, completed, failed };

// What the load-more footer reports; a footer hook also accepts "none" (an empty optional).
enum class LoadStatus { idle, canLoading, loading, noMore, failed };

// The handle a paged list uses to tell its pull-to-refresh control how a load ended.
class RefreshController : public QObject {
  Q_OBJECT
 public:
  explicit RefreshController(QObject* parent = nullptr);

  RefreshStatus headerStatus() const { return headerStatus_; }
  std::optional<LoadStatus> footerStatus() const { return footerStatus_; }

  void refreshCompleted();
  void refreshFailed();
  void loadComplete();
  void loadNoData();
  void loadFailed();

 signals:
  void headerStatusChanged(widget_collections::RefreshStatus status);
  void footerStatusChanged(std::optional<widget_collections::LoadStatus> status);

 private:
  void setHeader(RefreshStatus status);
  void setFooter(std::optional<LoadStatus> status);

  RefreshStatus headerStatus_ = RefreshStatus::idle;
  std::optional<LoadStatus> footerStatus_ = LoadStatus::idle;
};

}  // namespace widget_collections
