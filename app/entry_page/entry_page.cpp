#include "app/entry_page/entry_page.h"

#include <QPalette>
#include <QVBoxLayout>

#include "app/ui/app/app_bloc.h"
#include "app/widgets/ui_services/overlay_host.h"
#include "foundation/router_wrapper/navigator.h"
#include "foundation/router_wrapper/router_x.h"

EntryPage::EntryPage(QWidget* parent) : QWidget(parent), appBloc_(std::make_unique<AppBloc>()) {
  setObjectName(QStringLiteral("entryPage"));
  setWindowTitle(QStringLiteral("Lumetra"));
  appBloc_->add(AppInitEvent{});
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  navigator_ = new router_wrapper::Navigator(this);
  navigator_->attachKey(router_x::globalNavigatorKey());
  layout->addWidget(navigator_);
  rebuild();
  connect(appBloc_.get(), &AppBloc::stateChanged, this, &EntryPage::rebuild);
  navigator_->showInitialRoute(QStringLiteral("splash"));
  installOverlay(this);
}

EntryPage::~EntryPage() {
  appBloc_->disconnect(this);
  appBloc_->close();
}

void EntryPage::rebuild() {
  ++rebuildCount_;
  QFont base = font();
  base.setFamily(QStringLiteral("ComicNeue"));
  setFont(base);
  // The window itself is translucent; the light theme's page background is drawn here.
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, Qt::white);
  palette.setColor(QPalette::WindowText, Qt::black);
  setPalette(palette);
  // Repainting the root repaints every page beneath it.
  update();
}
