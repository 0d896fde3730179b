/*
 * Implements the recording launcher, which stores each program, its arguments and whether it was
 * waited for. Also implements the dialogs fixture, which installs that launcher and a stepping tap
 * clock and then removes both before the base fixture tears down.
 */
#include "tests/app/dialogs/dialogs_fixture.h"

#include <QTest>

#include "foundation/widget_collections/base_button_tap.h"

bool RecordingLauncher::startDetached(const QString& program, const QStringList& arguments) {
  calls.append({program, arguments, false});
  return true;
}

QCoro::Task<std::optional<int>> RecordingLauncher::run(QString program, QStringList arguments) {
  calls.append({program, arguments, true});
  // Reports exit code 0 without starting anything.
  co_return 0;
}

void DialogsTest::SetUp() {
  PhotoshopTest::SetUp();
  root->resize(500, 720);
  // Lets the resize take effect before any test looks at dialog geometry.
  QCoreApplication::processEvents();
  ProcessLauncher::setCurrent(launcher);
  widget_collections::base_button_tap::setClock([this] {
    tapClock_ = tapClock_.addSecs(1);
    return tapClock_;
  });
}

void DialogsTest::TearDown() {
  widget_collections::base_button_tap::setClock({});
  // Both are cleared before the base fixture tears down, so later tests get the real clock and
  // launcher.
  ProcessLauncher::setCurrent(nullptr);
  PhotoshopTest::TearDown();
}

void DialogsTest::click(QWidget* widget) {
  ASSERT_NE(widget, nullptr);
  QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
  QCoreApplication::processEvents();
}
