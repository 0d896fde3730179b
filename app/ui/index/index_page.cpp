#include "app/ui/index/index_page.h"

IndexPage::IndexPage(QWidget* parent) : QWidget(parent) {}
