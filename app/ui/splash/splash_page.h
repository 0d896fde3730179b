#pragma once

#include <memory>

#include <QWidget>

#include "foundation/router_wrapper/route_settings.h"

class SplashBloc;
class SplashView;

// The page of the "splash" route: its bloc, started at once, and its view. The bloc closes with it.
class SplashPage : public QWidget {
  Q_OBJECT
 public:
  explicit SplashPage(const router_wrapper::RouteSettings& settings, QWidget* parent = nullptr);
  ~SplashPage() override;

  SplashBloc* bloc() const { return bloc_.get(); }
  SplashView* view() const { return view_; }

 private:
  std::unique_ptr<SplashBloc> bloc_;
  SplashView* view_;
};
