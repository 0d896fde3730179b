#include "app/ui/index/index_page.h"

#include <QVBoxLayout>

#include "app/ui/index/index_bloc.h"
#include "app/ui/index/index_view.h"

IndexPage::IndexPage(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("indexPage"));
  // The main frame shows this page under its own route.
  bloc_ = std::make_unique<IndexBloc>(router_wrapper::RouteSettings{kRouteName, Json()});
  bloc_->add(IndexInitEvent{});
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  view_ = new IndexView(*bloc_, this);
  layout->addWidget(view_);
}

IndexPage::~IndexPage() {
  // The view goes first: it listens to the bloc and holds the F5 registration.
  delete view_;
  bloc_->close();
}
