#pragma once

#include <QPointer>
#include <QWidget>

// Holds one page of a page view. Qt keeps a hidden page's widgets and state as they are, so the
// holder only shows its child, filling itself.
class KeepAlivePage : public QWidget {
  Q_OBJECT
 public:
  explicit KeepAlivePage(QWidget* child, QWidget* parent = nullptr);

  QWidget* child() const { return child_; }

 private:
  QPointer<QWidget> child_;
};
