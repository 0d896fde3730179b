#include "app/ui/main/main_page.h"

#include <QVBoxLayout>

#include "app/ui/main/main_bloc.h"
#include "app/ui/main/main_view.h"

MainPage::MainPage(router_wrapper::RouteSettings settings, QWidget* parent)
    : QWidget(parent), bloc_(new MainBloc(std::move(settings))) {
  setObjectName(QStringLiteral("mainPageRoute"));
  bloc_->add(main_frame::InitEvent{});
  view_ = new MainView(bloc_);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(view_);
}

MainPage::~MainPage() {
  // The bloc stops hearing the bus before the screens it shows go.
  bloc_->close();
  delete view_;
  delete bloc_;
}
