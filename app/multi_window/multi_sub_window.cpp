/*
 * Wraps a page in a translucent, margin-free top-level and turns Qt's activation and close events
 * into signals.
 */
#include "app/multi_window/multi_sub_window.h"

#include <QCloseEvent>
#include <QVBoxLayout>

namespace multi_window {

_MultiSubWindow::_MultiSubWindow(QWidget* page, QWidget* parent) : QWidget(parent), page_(page) {
  setWindowTitle(QStringLiteral("Lumetra"));
  setAttribute(Qt::WA_TranslucentBackground);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  // A null page becomes an empty widget, so page() never returns null.
  if (!page_) page_ = new QWidget();
  layout->addWidget(page_);
}

void _MultiSubWindow::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // Emits only on gaining activation, not on losing it.
  if (event->type() == QEvent::ActivationChange && isActiveWindow()) emit activated();
}

void _MultiSubWindow::closeEvent(QCloseEvent* event) {
  QWidget::closeEvent(event);
  if (event->isAccepted()) emit closed();
}

}  // namespace multi_window
