#include <QVBoxLayout>

#include "app/ui/splash/splash_bloc.h"
#include "app/ui/splash/splash_view.h"
#include "testing/ui_gallery/gallery.h"

// Each section keeps its helpers to itself, so the sections can share one compile unit.
namespace gallery_splash {

using ui_gallery::Gallery;

// The start-up screen in the main window, part-way through and at its end.
UI_GALLERY_SECTION(splash) {
  const auto scale = ui_gallery::WindowScale::mainWindow();
  for (int progress : {60, 99}) {
    SplashBloc bloc(router_wrapper::RouteSettings{QStringLiteral("splash"), Json()});
    bloc.updateProgress(progress);
    auto* window = new QWidget;
    window->resize(scale.windowSize());
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new SplashView(&bloc));
    window->show();
    Gallery::wait(80);
    gallery.shotWindow(QStringLiteral("progress_%1").arg(progress), window);
    delete window;
    bloc.close();
  }
}

}  // namespace gallery_splash
