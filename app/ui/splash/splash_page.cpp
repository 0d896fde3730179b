/*
 * Builds the splash page: the bloc is created and sent its init event before the view exists, and
 * on destruction the view is deleted before the bloc closes.
 */
#include "app/ui/splash/splash_page.h"

#include <QVBoxLayout>

#include "app/ui/splash/splash_bloc.h"
#include "app/ui/splash/splash_view.h"

SplashPage::SplashPage(const router_wrapper::RouteSettings& settings, QWidget* parent)
    : QWidget(parent), bloc_(std::make_unique<SplashBloc>(settings)) {
  setObjectName(QStringLiteral("splashPage"));
  bloc_->add(SplashInitEvent{});
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // The view renders the bloc's current state in its own constructor, so it shows a value even if
  // one arrived before it connected.
  view_ = new SplashView(bloc_.get());
  layout->addWidget(view_);
}

SplashPage::~SplashPage() {
  // The view goes first: it listens to the bloc.
  delete view_;
  bloc_->close();
}
