#pragma once

#include <QObject>
#include <QString>

namespace netx_wrapper {

// A caller's handle for ending requests early. One token may travel with several requests;
// cancelling it ends all of them with NetXInterruptError. A token cancels once and stays cancelled.
class NetXCancelToken : public QObject {
  Q_OBJECT
 public:
  explicit NetXCancelToken(QObject* parent = nullptr);

  void cancel(const QString& reason = QString());
  bool isCancelled() const { return cancelled_; }
  QString reason() const { return reason_; }

 signals:
  void cancelled();

 private:
  bool cancelled_ = false;
  QString reason_;
};

}  // namespace netx_wrapper
