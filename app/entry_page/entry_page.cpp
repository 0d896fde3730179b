#include "app/entry_page/entry_page.h"

#include <QPalette>
#include <QVBoxLayout>

#include "app/utils/overlay_host.h"
#include "foundation/router_wrapper/navigator.h"
#include "foundation/router_wrapper/router_x.h"

EntryPage::EntryPage(QWidget* parent) : QWidget(parent) {
  setWindowTitle(QStringLiteral("Lumetra"));
  QFont base = font();
  base.setFamily(QStringLiteral("ComicNeue"));
  setFont(base);
  // The window itself is translucent; the light theme's page background is drawn here.
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, Qt::white);
  palette.setColor(QPalette::WindowText, Qt::black);
  setPalette(palette);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  navigator_ = new router_wrapper::Navigator(this);
  navigator_->attachKey(router_x::globalNavigatorKey());
  layout->addWidget(navigator_);
  navigator_->showInitialRoute(QStringLiteral("splash"));
  installOverlay(this);
}
