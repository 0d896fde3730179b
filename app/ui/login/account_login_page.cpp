/*
 * Builds the page of the login route. It creates the bloc and sends its init event before the view
 * exists, then fills the page with the view at no margins. On destruction the view is deleted
 * before the bloc is closed.
 */
#include "app/ui/login/account_login_page.h"

#include <QVBoxLayout>

#include "app/ui/login/account_login_bloc.h"
#include "app/ui/login/account_login_view.h"

AccountLoginPage::AccountLoginPage(const router_wrapper::RouteSettings& settings, QWidget* parent)
    : QWidget(parent), bloc_(std::make_unique<AccountLoginBloc>(settings)) {
  setObjectName(QStringLiteral("loginPage"));
  bloc_->add(AccountLoginInitEvent{});
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  view_ = new AccountLoginView(bloc_.get());
  layout->addWidget(view_);
}

AccountLoginPage::~AccountLoginPage() {
  // The view goes first: it listens to the bloc.
  delete view_;
  bloc_->close();
}
