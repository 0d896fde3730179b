/*
 * Wraps one child in a vertical layout with no margins or spacing, so the child fills the page.
 */
#include "app/widgets/ui_services/keep_alive_page.h"

#include <QVBoxLayout>

KeepAlivePage::KeepAlivePage(QWidget* child, QWidget* parent) : QWidget(parent), child_(child) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  if (child) layout->addWidget(child);
}
