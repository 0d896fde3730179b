#pragma once

#include <QWidget>

#include "foundation/router_wrapper/route_settings.h"

// The engine connection dialog's page. Its route arguments carry the engine entry to edit ("entity")
// and whether it is a new one ("isNew"). It opens inside the window that asks for it.
class AiConnSettingsPage : public QWidget {
  Q_OBJECT
 public:
  explicit AiConnSettingsPage(router_wrapper::RouteSettings settings, QWidget* parent = nullptr);

 private:
  router_wrapper::RouteSettings settings_;
};
