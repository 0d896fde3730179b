#include <QMouseEvent>
#include <QTest>

#include "app/event/global_events.h"
#include "app/global/build_config.h"
#include "app/manager/account_manager.h"
#include "app/multi_window/multi_window_service.h"
#include "app/multi_window/on_multi_window_event.h"
#include "app/multi_window/window_methods.h"
#include "app/ui/main/main_bloc.h"
#include "app/ui/main/main_page.h"
#include "app/ui/main/main_view.h"
#include "app/widgets/ui_services/overlay_host.h"
#include "foundation/base/async.h"
#include "foundation/services_wrapper/services_factory.h"
#include "foundation/storage_wrapper/sp.h"
#include "testing/ui_gallery/gallery.h"

// Each section keeps its helpers to itself, so the sections can share one compile unit.
namespace gallery_main_frame {

using ui_gallery::Gallery;

namespace {

// The hub as the main frame sees it with one tool window open; calls go nowhere.
class OneToolWindowOpen : public multi_window::MultiWindowService {
 public:
  int windowId() const override { return 0; }
  bool isShowing(int id) const override { return id == 30; }
  QList<int> subWindowIds() const override { return {30}; }
  void invokeMethod(int, const QString&, const Json&) override {}
  void setMethodHandler(multi_window::MethodHandler) override {}
  multi_window::OpenResult openWindow(int, const QString&, const std::vector<multi_window::WindowOperation>&) override {
    return multi_window::OpenResult::failed;
  }
  std::shared_ptr<multi_window::WindowController> windowController(int) override { return nullptr; }
  void attachWindow(QWidget*) override {}
};

// The main window at the size start-up gives it.
QWidget* mainWindow(QSize size) {
  auto* window = new QWidget();
  QFont font = window->font();
  font.setFamily(QStringLiteral("ComicNeue"));
  window->setFont(font);
  window->resize(size);
  return window;
}

}  // namespace

UI_GALLERY_SECTION(main_frame) {
  if (!services_factory::isRegistered<storage_wrapper::SP>()) {
    base::runToCompletion(storage_wrapper::SP::init(QStringLiteral("gallery")));
    services_factory::register_<storage_wrapper::SP>([] { return std::make_shared<storage_wrapper::SP>(); });
  }
  if (!services_factory::isRegistered<AccountManager>()) {
    services_factory::registerInstance<AccountManager>(std::make_shared<AccountManager>());
  }
  services_factory::registerInstance<multi_window::MultiWindowService>(std::make_shared<OneToolWindowOpen>());
  // The version check asks a port nobody serves on this machine: it fails at once, without a dialog.
  const BuildConfig saved = BuildConfig::get();
  BuildConfig::mutableForTests().applyOverrides(Json{{"domainDebug", "127.0.0.1:9"}, {"accountServiceScheme", "http"}});
  const auto scale = ui_gallery::WindowScale::mainWindow();

  QWidget* window = mainWindow(scale.windowSize());
  auto* page = new MainPage({QStringLiteral("index"), nullptr}, window);
  page->resize(window->size());
  installOverlay(window);
  window->show();
  base::processEventsUntil([&] { return page->bloc()->state()->viewStat == bramble::ViewStat::INITED; }, 5000);
  Gallery::wait(200);
  gallery.shotWindow(QStringLiteral("no_engine"), window);

  // A tool window opened: the frame lies under its mask, and a click on it shows why.
  event_wrapper::sendEvent(
      multi_window::OnMultiWindowEvent(30, QString::fromLatin1(multi_window::kDisableMainControl), nullptr));
  base::processEventsUntil([&] { return page->view()->frame()->mask()->isVisible(); }, 5000);
  QWidget* mask = page->view()->frame()->mask();
  QTest::mouseClick(mask, Qt::LeftButton, {}, mask->rect().center());
  Gallery::wait(300);
  gallery.shotWindow(QStringLiteral("masked"), window);
  delete window;

  BuildConfig::mutableForTests() = saved;
}

}  // namespace gallery_main_frame
