#pragma once

#include <QWidget>

#include "foundation/router_wrapper/route_settings.h"

class SettingsBloc;
class SettingsView;

// The main frame's second page: creates its bloc with the route settings of the frame's route, adds
// the first event at once and shows its view.
class SettingsPage : public QWidget {
  Q_OBJECT
 public:
  explicit SettingsPage(router_wrapper::RouteSettings settings, QWidget* parent = nullptr);
  ~SettingsPage() override;

  SettingsBloc* bloc() const { return bloc_; }
  SettingsView* view() const { return view_; }

 private:
  SettingsBloc* bloc_;
  SettingsView* view_;
};
