#pragma once

#include <QObject>

// One provisioning of a window's scripts; later checks of the same window wait on it.
class ProvisionRun : public QObject {
  Q_OBJECT

 public:
  bool isDone() const { return done_; }
  bool result() const { return result_; }
  void finish(bool ok);

 signals:
  void finished(bool ok);

 private:
  bool done_ = false;
  bool result_ = false;
};
