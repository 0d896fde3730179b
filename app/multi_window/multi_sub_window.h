#pragma once

#include <QWidget>

namespace multi_window {

// The application shell of a tool window: a transparent top-level holding the window's page.
class _MultiSubWindow : public QWidget {
  Q_OBJECT
 public:
  // Takes ownership of the page.
  explicit _MultiSubWindow(QWidget* page, QWidget* parent = nullptr);

  QWidget* page() const { return page_; }

 signals:
  // The window closed, by its controller or by the user; the tool window's process ends with it.
  void closed();
  // The window became the active one (it gained focus).
  void activated();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  QWidget* page_;
};

}  // namespace multi_window
