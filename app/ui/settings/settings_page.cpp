/*
 * Creates the settings bloc and adds its init event before building the view over that bloc. On
 * destruction it closes the bloc, then deletes the view, then deletes the bloc, so the view never
 * outlives the bloc it points at.
 */
#include "app/ui/settings/settings_page.h"

#include <QVBoxLayout>

#include "app/ui/settings/settings_bloc.h"
#include "app/ui/settings/settings_view.h"

SettingsPage::SettingsPage(router_wrapper::RouteSettings settings, QWidget* parent)
    : QWidget(parent), bloc_(new SettingsBloc(std::move(settings))) {
  setObjectName(QStringLiteral("settingsPage"));
  bloc_->add(SettingsInitEvent{});
  view_ = new SettingsView(bloc_);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(view_);
}

SettingsPage::~SettingsPage() {
  bloc_->close();
  delete view_;
  delete bloc_;
}
