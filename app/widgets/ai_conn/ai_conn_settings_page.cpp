/*
 * Builds the connection dialog's page: a bloc owned by the page, the callback that closes only
 * this dialog, and the view in a fixed-size column. The page closes the bloc when it is destroyed.
 */
#include "app/widgets/ai_conn/ai_conn_settings_page.h"

#include <QPointer>
#include <QVBoxLayout>

#include "app/widgets/ai_conn/ai_conn_settings_bloc.h"
#include "app/widgets/ai_conn/ai_conn_settings_view.h"
#include "app/widgets/ui_services/uix.h"

AiConnSettingsPage::AiConnSettingsPage(router_wrapper::RouteSettings settings, QWidget* parent)
    : QWidget(parent), settings_(std::move(settings)) {
  setObjectName(QStringLiteral("aiConnSettingsPage"));
  setAttribute(Qt::WA_TranslucentBackground);
  bloc_ = new AiConnSettingsBloc(settings_, this);
  const QPointer<AiConnSettingsPage> self(this);
  // Closes this dialog only: by the time a test ends the user may have closed it and opened another.
  bloc_->closeOwnDialog = [self] {
    if (self) UIX::of().closeDialogOf(self);
  };
  // Queued before the view exists; the view renders the state it finds and renders again on each
  // change.
  bloc_->add(AiConnSettingsInitEvent{});
  view_ = new engine_list::AiConnSettingsView(bloc_);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSizeConstraint(QLayout::SetFixedSize);
  column->addWidget(view_);
}

// Closing the bloc lets its running handlers see emitter.isDone and stop touching the state.
AiConnSettingsPage::~AiConnSettingsPage() { bloc_->close(); }
