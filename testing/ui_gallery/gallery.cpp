#include "testing/ui_gallery/gallery.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLayout>
#include <QPixmap>
#include <QVBoxLayout>

#include "app/utils/loading_view.h"

namespace ui_gallery {
namespace {

// Dots caught halfway through their cycle show all six; at rest they show none.
constexpr double kDotsPhase = 0.4;

void freezeDots(QWidget* root) {
  for (LoadingView* dots : root->findChildren<LoadingView*>()) dots->setPhase(kDotsPhase);
  if (auto* dots = qobject_cast<LoadingView*>(root)) dots->setPhase(kDotsPhase);
}

}  // namespace

std::vector<SectionEntry>& sections() {
  static std::vector<SectionEntry> all;
  return all;
}

Gallery::Gallery(QDir output, Lang lang, QString section)
    : output_(std::move(output)), lang_(lang), section_(std::move(section)) {}

void Gallery::wait(int ms) {
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

QString Gallery::fileFor(const QString& name) const {
  return output_.filePath(section_ + QLatin1Char('_') + name + QStringLiteral(".png"));
}

void Gallery::save(const QString& name, QWidget* widget) {
  freezeDots(widget);
  const QPixmap picture = widget->grab();
  const QString file = fileFor(name);
  if (!picture.save(file)) qWarning("cannot write %s", qPrintable(file));
  written_ << file;
}

void Gallery::shot(const QString& name, QWidget* view, QSize size, QColor background, int settleMs) {
  auto* host = new QWidget();
  host->setAutoFillBackground(true);
  QPalette palette = host->palette();
  palette.setColor(QPalette::Window, background);
  host->setPalette(palette);
  auto* layout = new QVBoxLayout(host);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(view);
  if (size.isEmpty()) size = view->sizeHint().expandedTo(view->minimumSize()).expandedTo(QSize(1, 1));
  host->resize(size);
  host->show();
  wait(settleMs);
  save(name, host);
  delete host;
}

void Gallery::shotWindow(const QString& name, QWidget* window) { save(name, window); }

}  // namespace ui_gallery
