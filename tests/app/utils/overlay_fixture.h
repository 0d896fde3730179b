#pragma once

#include <memory>

#include <gtest/gtest.h>
#include <QWidget>

#include "app/widgets/ui_services/overlay_host.h"
#include "foundation/base/window_scope.h"
#include "tests/app/utils/qt_printers.h"

// A shown window of 400 x 700 with the overlay installed, UIX registered and one design unit per pixel.
class OverlayFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A press and release at `pos` of the root, delivered through the window so that hit testing decides
  // which widget gets it.
  void tapAt(QPoint pos);
  // The debug and info lines logged so far in this window.
  QStringList logLines() const;

  base::WindowScope scope;
  std::unique_ptr<QWidget> root;
  OverlayHost* overlay = nullptr;
};
