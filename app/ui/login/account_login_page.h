#pragma once

#include <memory>

#include <QWidget>

#include "foundation/router_wrapper/route_settings.h"

class AccountLoginBloc;
class AccountLoginView;

// The page of the "login" route: its bloc, started at once, and its view. The bloc closes with it.
class AccountLoginPage : public QWidget {
  Q_OBJECT
 public:
  explicit AccountLoginPage(const router_wrapper::RouteSettings& settings, QWidget* parent = nullptr);
  ~AccountLoginPage() override;

  AccountLoginBloc* bloc() const { return bloc_.get(); }
  AccountLoginView* view() const { return view_; }

 private:
  std::unique_ptr<AccountLoginBloc> bloc_;
  AccountLoginView* view_;
};
