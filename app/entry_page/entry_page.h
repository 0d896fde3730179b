#pragma once

#include <memory>

#include <QWidget>

class AppBloc;

namespace router_wrapper {
class Navigator;
}

// The main window's root view: the root bloc, made first and living as long as the window, above the
// window's navigator on the "splash" route. Every state of the root bloc redraws the whole root.
class EntryPage : public QWidget {
  Q_OBJECT
 public:
  explicit EntryPage(QWidget* parent = nullptr);
  ~EntryPage() override;

  router_wrapper::Navigator* navigator() const { return navigator_; }
  AppBloc* appBloc() const { return appBloc_.get(); }
  // How many times the root was redrawn for its bloc.
  int rebuildCount() const { return rebuildCount_; }

 private:
  void rebuild();

  std::unique_ptr<AppBloc> appBloc_;
  router_wrapper::Navigator* navigator_;
  int rebuildCount_ = 0;
};
