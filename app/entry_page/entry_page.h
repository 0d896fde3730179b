#pragma once

#include <QWidget>

namespace router_wrapper {
class Navigator;
}

// The main window's root view: the window's navigator on the "splash" route.
class EntryPage : public QWidget {
  Q_OBJECT
 public:
  explicit EntryPage(QWidget* parent = nullptr);
  router_wrapper::Navigator* navigator() const { return navigator_; }

 private:
  router_wrapper::Navigator* navigator_;
};
