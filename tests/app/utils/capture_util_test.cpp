#include <gtest/gtest.h>
#include <QImage>
#include <QLabel>
#include <QVBoxLayout>

#include "app/widgets/ui_services/capture_util.h"
#include "foundation/base/async.h"
#include "foundation/base/window_scope.h"
#include "foundation/log_wrapper/console_storage.h"
#include "tests/app/utils/qt_printers.h"

namespace {
QWidget* filled(QColor colour, QWidget* parent = nullptr) {
  auto* w = new QWidget(parent);
  w->setAutoFillBackground(true);
  QPalette p = w->palette();
  p.setColor(QPalette::Window, colour);
  w->setPalette(p);
  return w;
}

QImage decode(const std::optional<QByteArray>& png) {
  EXPECT_TRUE(png.has_value());
  QImage image;
  if (png) EXPECT_TRUE(image.loadFromData(*png, "PNG"));
  return image;
}

class CaptureUtilTest : public ::testing::Test {
 protected:
  void SetUp() override { log_wrapper::ConsoleStorage::shared().enabled = true; }
  base::WindowScope scope;
};
}  // namespace

TEST_F(CaptureUtilTest, FractionalSizeIsRoundedThenScaledByTheRatio) {
  std::unique_ptr<QWidget> view(filled(Qt::red));
  const auto png = base::runToCompletion(CaptureUtil::captureImage(view.get(), 100.4, 50.6, 2));
  const QImage image = decode(png);
  EXPECT_EQ(image.size(), QSize(200, 102));
  EXPECT_EQ(image.pixelColor(199, 101), QColor(Qt::red));
  EXPECT_FALSE(view->isVisible());
  const auto& logs = log_wrapper::ConsoleStorage::shared().logs();
  ASSERT_FALSE(logs.isEmpty());
  EXPECT_EQ(logs.first().message, "ratio is : 2.0 1.0");
}

TEST_F(CaptureUtilTest, ChildrenOfTheHiddenViewAreLaidOutAndDrawn) {
  std::unique_ptr<QWidget> view(filled(Qt::white));
  auto* layout = new QVBoxLayout(view.get());
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(filled(Qt::blue));
  layout->addWidget(filled(Qt::green));
  const QImage image = decode(base::runToCompletion(CaptureUtil::exportWidgetFrame(view.get(), 1.5, QSize(80, 40), 0)));
  EXPECT_EQ(image.size(), QSize(120, 60));
  EXPECT_EQ(image.pixelColor(60, 5), QColor(Qt::blue));
  EXPECT_EQ(image.pixelColor(60, 55), QColor(Qt::green));
}

TEST_F(CaptureUtilTest, SmallerViewKeepsItsOwnSize) {
  std::unique_ptr<QWidget> view(filled(Qt::red));
  view->setMaximumSize(30, 20);
  const QImage image = decode(base::runToCompletion(CaptureUtil::exportWidgetFrame(view.get(), 2, QSize(100, 50), 0)));
  EXPECT_EQ(image.size(), QSize(60, 40));
}

TEST_F(CaptureUtilTest, ViewDestroyedWhileWaitingGivesNone) {
  QPointer<QWidget> view = filled(Qt::red);
  auto task = CaptureUtil::exportWidgetFrame(view, 1, QSize(10, 10), 50);
  delete view.data();
  EXPECT_EQ(base::runToCompletion(std::move(task)), std::nullopt);
}

TEST_F(CaptureUtilTest, ImpossibleImageGivesNone) {
  std::unique_ptr<QWidget> view(filled(Qt::red));
  EXPECT_EQ(base::runToCompletion(CaptureUtil::exportWidgetFrame(view.get(), 1, QSize(0, 10), 0)), std::nullopt);
  EXPECT_EQ(base::runToCompletion(CaptureUtil::exportWidgetFrame(view.get(), 0, QSize(10, 10), 0)), std::nullopt);
  EXPECT_EQ(base::runToCompletion(CaptureUtil::exportWidgetFrame(nullptr, 1, QSize(10, 10), 0)), std::nullopt);
}
