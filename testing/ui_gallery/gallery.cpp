/*
 * Drives the product's screen scaler for the gallery and writes each shot as a PNG.
 * useScreenScale() installs a fake display whose size is the design screen's times the scale, then
 * sets the components' factor. A WindowScale sets one window's factor and design size and restores
 * the components' factor when it is destroyed. shot() hosts a view in a fresh widget, runs the
 * event loop until the view settles, freezes the loading dots and grabs the picture. shotScreen()
 * combines a window and its popups into one picture, and every written path is collected in
 * written_.
 */
#include "testing/ui_gallery/gallery.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLayout>
#include <QPainter>
#include <QPixmap>
#include <QVBoxLayout>

#include "app/global/build_config.h"
#include "app/multi_window/window_map.h"
#include "app/plateform_adapter/screen_adapter2.h"
#include "app/widgets/ui_services/loading_view.h"
#include "foundation/base/async.h"

namespace ui_gallery {
namespace {

// Dots caught halfway through their cycle show all six; at rest they show none.
constexpr double kDotsPhase = 0.4;

void freezeDots(QWidget* root) {
  // The root is checked separately because findChildren() searches only its descendants.
  for (LoadingView* dots : root->findChildren<LoadingView*>()) dots->setPhase(kDotsPhase);
  if (auto* dots = qobject_cast<LoadingView*>(root)) dots->setPhase(kDotsPhase);
}

// What the program's start-up (app/entry_page/app_startup.cpp) hands the scaler: the main window's
// factor and design size, and the tool windows' factor.
constexpr double kMainWindowUiFactor = 0.7;
constexpr double kToolWindowUiFactor = 0.8;

QSizeF mainWindowDesignSize() {
  const double k = BuildConfig::get().mainDesignFactor;
  // The design factor scales both sides; for example, a factor of 1.2 gives 600 by 1152.
  return {500 * k, 960 * k};
}

// A display whose width and height are both the design screen's times the scale: the scaler's rule
// then answers exactly that scale, whatever the window's design size.
class DisplayOfScale : public plateform_adapter::ScreenInfo {
 public:
  explicit DisplayOfScale(double scale) : scale_(scale) {}
  std::optional<QSizeF> primaryDisplaySize() const override {
    const BuildConfig& config = BuildConfig::get();
    // Both sides use the same multiplier, so the ratio to the design screen equals the scale
    // whichever side the scaler compares. The device pixel ratio is fixed at 1 whatever the real
    // screen reports.
    return QSizeF(config.designScreenWidth * scale_, config.designScreenHeight * scale_);
  }
  double devicePixelRatio() const override { return 1.0; }

 private:
  double scale_;
};

QSizeF setScale(double uiFactor, QSizeF designSize) {
  auto& screen = plateform_adapter::ScreenAdapter2::instance();
  screen.setUiFactor(uiFactor);
  // runToCompletion() blocks until each task finishes, so the factor is set and the size is known
  // before this returns.
  base::runToCompletion(screen.initialize(designSize));
  return base::runToCompletion(screen.calScaledWindowSize(designSize, false));
}

void setComponentScale() {
  // All components are scaled against the AI engine list window's design size at the tool windows'
  // factor.
  setScale(kToolWindowUiFactor, multi_window::windowParamsOf(multi_window::EnumWindow::AI_ENGINE_LIST).designSize);
}

}  // namespace

void useScreenScale(double scale) {
  plateform_adapter::ScreenAdapter2::instance().setScreenInfo(std::make_shared<DisplayOfScale>(scale));
  setComponentScale();
}

// The window size is taken once, here. mainWindow() and toolWindow() return by value although
// copying is deleted; C++17's guaranteed elision builds the object in place, so the destructor
// runs once.
WindowScale::WindowScale(double uiFactor, QSizeF designSize) : windowSize_(setScale(uiFactor, designSize).toSize()) {}

WindowScale WindowScale::mainWindow() { return WindowScale(kMainWindowUiFactor, mainWindowDesignSize()); }

WindowScale WindowScale::toolWindow(const multi_window::EnumWindow& window) {
  return WindowScale(kToolWindowUiFactor, multi_window::windowParamsOf(window).designSize);
}

WindowScale::~WindowScale() { setComponentScale(); }

std::vector<SectionEntry>& sections() {
  // A function-local static is created on first use, so registrars in other files' static
  // initialisers can push into it whatever order those files initialise in.
  static std::vector<SectionEntry> all;
  return all;
}

Gallery::Gallery(QDir output, Lang lang, QString section, double screenScale)
    : output_(std::move(output)), lang_(lang), section_(std::move(section)), screenScale_(screenScale) {}

// The event loop runs in slices of at most 10 ms instead of sleeping, so timers, animations and
// loads keep running. A value of zero or less returns at once.
void Gallery::wait(int ms) {
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

QString Gallery::fileFor(const QString& name) const {
  // For example, section "dialogs" and name "confirm" give dialogs_confirm.png inside output_,
  // which already holds the language and scale folders.
  return output_.filePath(section_ + QLatin1Char('_') + name + QStringLiteral(".png"));
}

void Gallery::save(const QString& name, QWidget* widget) {
  freezeDots(widget);
  const QPixmap picture = widget->grab();
  const QString file = fileFor(name);
  // A failed write only warns; the path is still recorded and counted.
  if (!picture.save(file)) qWarning("cannot write %s", qPrintable(file));
  written_ << file;
}

void Gallery::shot(const QString& name, QWidget* view, QSize size, QColor background, int settleMs,
                   const std::function<bool()>& ready) {
  // The host paints the background through its palette and adds no margin, so the view fills it.
  // The host owns the view, so deleting the host deletes the view as well.
  auto* host = new QWidget();
  host->setAutoFillBackground(true);
  QPalette palette = host->palette();
  palette.setColor(QPalette::Window, background);
  host->setPalette(palette);
  auto* layout = new QVBoxLayout(host);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(view);
  // An empty size falls back to the size hint, grown to the minimum size and to at least 1 by 1,
  // so the grab is never empty.
  if (size.isEmpty()) size = view->sizeHint().expandedTo(view->minimumSize()).expandedTo(QSize(1, 1));
  host->resize(size);
  host->show();
  wait(settleMs);
  // After the settle time, ready is polled for up to five more seconds; if it never holds, the
  // picture is still taken.
  if (ready && !base::processEventsUntil(ready, 5000)) qWarning("%s: drawn before it was ready", qPrintable(name));
  save(name, host);
  delete host;
}

void Gallery::shotWindow(const QString& name, QWidget* window) { save(name, window); }

void Gallery::shotScreen(const QString& name, QWidget* window, const QList<QWidget*>& popups) {
  if (popups.isEmpty()) return save(name, window);
  freezeDots(window);
  // Popups are separate top-level windows, so the picture covers the union of their global
  // rectangles. For example, a 400 by 300 window at (100,100) and a 150 by 150 menu at (450,200)
  // give a 500 by 300 area at (100,100).
  const QPoint origin = window->mapToGlobal(QPoint(0, 0));
  QRect area(origin, window->size());
  for (const QWidget* popup : popups) area |= popup->frameGeometry();
  const qreal ratio = window->devicePixelRatioF();
  // The pixmap is sized in device pixels and tagged with the ratio, so the painter can work in
  // logical coordinates. The fill shows wherever neither the window nor a popup covers.
  QPixmap picture(area.size() * ratio);
  picture.setDevicePixelRatio(ratio);
  picture.fill(defaultBackground());
  {
    QPainter painter(&picture);
    painter.drawPixmap(origin - area.topLeft(), window->grab());
    // A top-level popup's pos() is its global frame corner; subtracting the area's corner converts
    // it to picture coordinates. The painter finishes at the closing brace, before the save.
    for (QWidget* popup : popups) painter.drawPixmap(popup->pos() - area.topLeft(), popup->grab());
  }
  const QString file = fileFor(name);
  if (!picture.save(file)) qWarning("cannot write %s", qPrintable(file));
  written_ << file;
}

}  // namespace ui_gallery
