#pragma once

#include <QLabel>
#include <QWidget>

namespace router_wrapper {

// Shown in place of a route the table does not know, so a wrong name is visible instead of fatal.
class MissingPage : public QWidget {
  Q_OBJECT
 public:
  explicit MissingPage(const QString& routeName, QWidget* parent = nullptr);

  QString text() const { return label_->text(); }

 private:
  QLabel* label_;
};

}  // namespace router_wrapper
