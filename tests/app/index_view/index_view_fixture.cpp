/*
 * Sets up the index screen's view on the fixture's bloc inside the test window, and gives tests
 * helpers to redraw it, tap widgets and build result records. SetUp runs the base setup, selects
 * the WebUI engine and starts the bloc. It then fills root_ with the view through a zero-margin
 * layout, waits for the window to be active, and redraws once, so every test starts from a drawn
 * state. TearDown destroys the view before the base fixture tears down the bloc.
 */
#include "tests/app/index_view/index_view_fixture.h"

#include <QFileInfo>
#include <QTest>
#include <QVBoxLayout>

namespace index_view_test {

void IndexViewFixture::SetUp() {
  IndexFixture::SetUp();
  // SetUp cannot be aborted by an ASSERT inside a called helper, so fatal failures are checked
  // explicitly before going on.
  if (HasFatalFailure()) return;
  useWebUiEngine();
  startBloc();
  if (HasFatalFailure()) return;
  auto* layout = new QVBoxLayout(root_.get());
  layout->setContentsMargins(0, 0, 0, 0);
  view_ = new IndexView(bloc(), root_.get());
  layout->addWidget(view_);
  root_->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(root_.get()));
  redraw();
}

void IndexViewFixture::TearDown() {
  // The view listens to the bloc, which the fixture closes next.
  delete view_.data();
  IndexFixture::TearDown();
}

void IndexViewFixture::redraw() {
  // Counts state changes, waits for at least one more after the refresh, then processes events so
  // the view's queued updates run.
  const int before = stateChanges_;
  bloc().refresh();
  ASSERT_TRUE(waitUntil([&] { return stateChanges_ > before; }));
  QCoreApplication::processEvents();
}

void IndexViewFixture::tap(QWidget* target) {
  ASSERT_NE(target, nullptr);
  QTest::qWait(250);
  QTest::mouseClick(target, Qt::LeftButton);
}

ImageListItem IndexViewFixture::record(const QString& pid, AIOperateKey type, const QString& file) {
  ImageListItem item;
  item.pid = pid;
  item.params.pid = pid;
  item.params.type = type;
  // Without a file the record keeps an empty folder and file name. For "/tmp/x/ai.png" the folder
  // becomes "/tmp/x/" and the file name "ai.png".
  if (!file.isEmpty()) {
    const QFileInfo info(file);
    item.params.output_folder = info.absolutePath() + QLatin1Char('/');
    item.params.ai_file_name = info.fileName();
  }
  return item;
}

}  // namespace index_view_test
