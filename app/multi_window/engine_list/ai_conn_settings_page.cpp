/*
 * Only stores the route settings it is given; builds no child widgets.
 */
#include "app/multi_window/engine_list/ai_conn_settings_page.h"

AiConnSettingsPage::AiConnSettingsPage(router_wrapper::RouteSettings settings, QWidget* parent)
    : QWidget(parent), settings_(std::move(settings)) {}
