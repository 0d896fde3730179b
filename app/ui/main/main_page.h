#pragma once

#include <QWidget>

#include "foundation/router_wrapper/route_settings.h"

class MainBloc;
class MainView;

// The main window's "index" route: creates the main frame's bloc, gives it its first event and shows
// its view. The bloc lives as long as the page.
class MainPage : public QWidget {
  Q_OBJECT
 public:
  explicit MainPage(router_wrapper::RouteSettings settings = {QStringLiteral("index"), nullptr},
                    QWidget* parent = nullptr);
  ~MainPage() override;

  MainBloc* bloc() const { return bloc_; }
  MainView* view() const { return view_; }

 private:
  MainBloc* bloc_;
  MainView* view_;
};
