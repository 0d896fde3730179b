#include <gtest/gtest.h>
#include <QRect>

#include "app/utils/dialog_placement.h"

namespace {

std::string text(const QRect& r) {
  return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
}

TEST(DialogPlacement, ABoxIsMovedTheLeastDistanceIntoTheArea) {
  // 1600 x 1000 and 2560 x 1440 screens with a task bar, and a second screen right of the first with
  // a bar at its top.
  const QRect small(0, 0, 1600, 960);
  const QRect large(0, 0, 2560, 1400);
  const QRect second(1600, 25, 2560, 1415);
  const struct {
    const char* what;
    QRect box;
    QRect area;
    QRect kept;
  } cases[] = {
      {"centred over a window at the left edge", QRect(-156, 200, 700, 500), small, QRect(0, 200, 700, 500)},
      {"the same at the larger screen", QRect(-76, 300, 700, 500), large, QRect(0, 300, 700, 500)},
      {"inside already", QRect(10, 20, 700, 500), small, QRect(10, 20, 700, 500)},
      {"past the right edge", QRect(1400, 100, 700, 500), small, QRect(900, 100, 700, 500)},
      {"over the task bar", QRect(100, 800, 700, 500), small, QRect(100, 460, 700, 500)},
      {"above the top", QRect(100, -40, 700, 500), small, QRect(100, 0, 700, 500)},
      {"larger than the screen: its corner stays on it", QRect(-50, -50, 2000, 1200), small, QRect(0, 0, 2000, 1200)},
      {"left of a second screen, into its corner", QRect(1500, 0, 600, 400), second, QRect(1600, 25, 600, 400)},
      {"no screen known", QRect(-156, 200, 700, 500), QRect(), QRect(-156, 200, 700, 500)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(text(dialog_placement::keptInside(c.box, c.area)), text(c.kept)) << c.what;
  }
}

}  // namespace
