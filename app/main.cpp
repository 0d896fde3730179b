#include <QApplication>
#include <QWidget>

#include "foundation/base/window_scope.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QCoreApplication::setOrganizationName(QStringLiteral("Lumetra"));
  QCoreApplication::setApplicationName(QStringLiteral("lumetra"));
  base::WindowScope scope(0);
  QWidget window;
  window.show();
  return app.exec();
}
