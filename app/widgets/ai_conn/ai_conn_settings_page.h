#pragma once

#include <QWidget>

#include "foundation/router_wrapper/route_settings.h"

class AiConnSettingsBloc;
namespace engine_list {
class AiConnSettingsView;
}

// The engine connection dialog's page. Its route arguments carry the engine entry to edit ("entity",
// the entry's JSON) and whether it is a new one ("isNew"). It opens inside the window that asks for it
// and closes its bloc when it goes.
class AiConnSettingsPage : public QWidget {
  Q_OBJECT
 public:
  explicit AiConnSettingsPage(router_wrapper::RouteSettings settings, QWidget* parent = nullptr);
  ~AiConnSettingsPage() override;

  AiConnSettingsBloc* bloc() const { return bloc_; }
  engine_list::AiConnSettingsView* view() const { return view_; }

 private:
  router_wrapper::RouteSettings settings_;
  AiConnSettingsBloc* bloc_;
  engine_list::AiConnSettingsView* view_;
};
