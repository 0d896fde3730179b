#include "foundation/router_wrapper/missing_page.h"

#include <QVBoxLayout>

namespace router_wrapper {

MissingPage::MissingPage(const QString& routeName, QWidget* parent)
    : QWidget(parent), label_(new QLabel(QStringLiteral("页面丢失了 ") + routeName, this)) {
  label_->setAlignment(Qt::AlignCenter);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(label_);
}

}  // namespace router_wrapper
