/*
 * Builds, for each test, a shown 400 x 700 root widget with the overlay installed, after UIX is
 * registered and the UI factor is set to 1.0, and destroys it in TearDown. tapAt clicks through
 * the root's window handle and then flushes events, and logLines returns every message in the
 * shared console storage.
 */
#include "tests/app/utils/overlay_fixture.h"

#include <QTest>

#include "app/plateform_adapter/screen_adapter2.h"
#include "app/widgets/ui_services/uix.h"
#include "foundation/log_wrapper/console_storage.h"

void OverlayFixture::SetUp() {
  registerUIX();
  plateform_adapter::ScreenAdapter2::instance().setUiFactor(1.0);
  log_wrapper::ConsoleStorage::shared().enabled = true;
  root = std::make_unique<QWidget>();
  root->resize(400, 700);
  overlay = installOverlay(root.get());
  root->show();
  // A fatal failure here ends SetUp early, and gtest then skips the test body.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(root.get()));
}

void OverlayFixture::TearDown() { root.reset(); }

void OverlayFixture::tapAt(QPoint pos) {
  QTest::mouseClick(root->windowHandle(), Qt::LeftButton, Qt::NoModifier, pos);
  QCoreApplication::processEvents();
}

QStringList OverlayFixture::logLines() const {
  QStringList lines;
  for (const auto& item : log_wrapper::ConsoleStorage::shared().logs()) lines << item.message;
  return lines;
}
