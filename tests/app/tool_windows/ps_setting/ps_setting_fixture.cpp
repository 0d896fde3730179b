/*
 * Implements the PsSettingTest helpers that act on the Photoshop settings page and read back what
 * it shows. SetUp registers a PlatformManager for OsKind::other and a ToolWindowClient whose hub
 * never starts, then sizes the root. openWindow builds the page in that root and blocks until its
 * list leaves LOADING. Actions such as clickTile, openEdit, openAdd and confirmDelete click a
 * widget and then call settle, so the next query sees the redrawn tiles and any dialog on top.
 * store writes the settings file, and must be called before openWindow for the page to load that
 * list.
 */
#include "tests/app/tool_windows/ps_setting/ps_setting_fixture.h"

#include <QTest>
#include <QVBoxLayout>

#include "app/multi_window/tool_window_client.h"
#include "app/platform/platform_manager.h"
#include "app/widgets/dialogs/common_center_dialog.h"
#include "foundation/services_wrapper/services_factory.h"

using namespace ps_setting;
using photoshop::PhotoshopItem;
using photoshop::PhotoshopSettingConfig;

void PsSettingTest::SetUp() {
  DialogsTest::SetUp();
  services_factory::register_<platform::PlatformManager>(
      [] { return std::make_shared<platform::PlatformManager>(OsKind::other); });
  // The window's link to a hub that is never started: what it sends to the main window stays queued.
  services_factory::registerInstance<multi_window::MultiWindowService>(
      std::make_shared<multi_window::ToolWindowClient>(30, QStringLiteral("no-hub"), QString()));
  root->resize(726, 491);
}

void PsSettingTest::TearDown() {
  // The page is dropped before the base teardown, so it goes while everything DialogsTest releases
  // still exists.
  closeWindow();
  DialogsTest::TearDown();
}

void PsSettingTest::openWindow() {
  // Every operation the page asks its controller for is appended to operations, where tests can
  // assert on it.
  auto controller = std::make_shared<multi_window::WindowController>(
      30, [this](const multi_window::WindowOperation& op) { operations.append(op); });
  page = std::make_unique<PhotoShopSettingPage>(controller, router_wrapper::RouteSettings{});
  page->setParent(root.get());
  page->resize(root->size());
  page->show();
  // Fails the test if the list never starts or stays LOADING. The processEvents call after it runs
  // whatever that last state change posted.
  ASSERT_TRUE(base::processEventsUntil([&] {
    return list()->hasStarted() && list()->controller->state != widget_collections::SuperListState::LOADING;
  }));
  QCoreApplication::processEvents();
}

void PsSettingTest::closeWindow() {
  // Deleting the page and then processing events lets its pending events run before the next case
  // builds a new page.
  page.reset();
  QCoreApplication::processEvents();
}

std::vector<PhotoShopItemView*> PsSettingTest::tiles() const {
  std::vector<PhotoShopItemView*> out;
  // Tiles are found by the object names psTile0, psTile1 and so on, up to the controller's item
  // count. Missing indices are skipped, so the result can be shorter than the list.
  for (size_t i = 0; i < list()->controller->itemList.size(); ++i) {
    auto* tile = list()->findChild<PhotoShopItemView*>(QStringLiteral("psTile%1").arg(i));
    if (tile) out.push_back(tile);
  }
  return out;
}

QString PsSettingTest::badgeName() const {
  for (auto* tile : tiles()) {
    // The first current tile wins; with no current tile the name is empty.
    if (tile->isCurrent()) return tile->item().name;
  }
  return {};
}

QStringList PsSettingTest::tileNames() const {
  QStringList names;
  for (auto* tile : tiles()) names << tile->item().name;
  return names;
}

void PsSettingTest::settle() {
  // Five rounds of a 5 ms wait plus event processing give chained handlers and the list's reload
  // time to finish.
  for (int i = 0; i < 5; ++i) {
    QTest::qWait(5);
    QCoreApplication::processEvents();
  }
  // A redraw replaces the tiles; the old ones go at the next deferred delete.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void PsSettingTest::clickTile(int index) {
  click(tiles().at(static_cast<size_t>(index))->tileTap());
  settle();
}

PSConfigDialog* PsSettingTest::openEdit(int index) {
  click(tiles().at(static_cast<size_t>(index))->editIcon());
  settle();
  return configDialog();
}

PSConfigDialog* PsSettingTest::openAdd() {
  click(page->view()->addButton());
  settle();
  return configDialog();
}

void PsSettingTest::type(QLineEdit* field, const QString& text) {
  // Selecting all first makes the typing replace the whole content. An empty text is sent as one
  // Backspace, which erases that selection.
  field->selectAll();
  if (text.isEmpty()) {
    QTest::keyClick(field, Qt::Key_Backspace);
  } else {
    QTest::keyClicks(field, text);
  }
}

void PsSettingTest::confirmDelete(bool yes) {
  auto* confirmation = topDialog<dialogs::CommonCenterDialog>();
  ASSERT_NE(confirmation, nullptr);
  // By the dialog's button object names, rightButton confirms and leftButton cancels.
  click(confirmation->findChild<QWidget*>(yes ? QStringLiteral("rightButton") : QStringLiteral("leftButton")));
  settle();
}

void PsSettingTest::store(const QStringList& folders, int current) {
  PhotoshopSettingConfig config;
  // The list is present even when no folders are given, so the file holds an empty list rather
  // than none.
  config.photoshops.emplace();
  for (const QString& folder : folders) config.photoshops->append(formatted(folder, true));
  config.current_index = current;
  // value gives an empty string when current is out of range, as it is with an empty folders list.
  config.current_name = folders.value(current);
  writeSettings(config);
}
