// The yardstick of the window-open benchmark: a bare Qt Widgets window of the tool windows' size, which
// reports its first paint the way a Lumetra tool window does and then waits to be ended.
#include <cstdio>

#include <QApplication>
#include <QDateTime>
#include <QEvent>
#include <QWidget>

namespace {
class BareWindow : public QWidget {
 protected:
  bool event(QEvent* e) override {
    if (e->type() == QEvent::Paint && !painted_) {
      painted_ = true;
      std::printf("bare window first paint at %lld ms, process %lld\n",
                  static_cast<long long>(QDateTime::currentMSecsSinceEpoch()),
                  static_cast<long long>(QCoreApplication::applicationPid()));
      std::fflush(stdout);
    }
    return QWidget::event(e);
  }

 private:
  bool painted_ = false;
};
}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  BareWindow window;
  window.setWindowTitle(QStringLiteral("bare"));
  window.resize(520, 640);
  window.show();
  return app.exec();
}
