#pragma once

#include <QPointer>

#include "app/ui/index/index_view.h"
#include "tests/app/index/index_fixture.h"

namespace index_view_test {

// The index screen's view on the fixture's bloc, filling the test window, with a Stable Diffusion
// engine on the WebUI stand-in already connected.
class IndexViewFixture : public index_test::IndexFixture {
 protected:
  void SetUp() override;
  void TearDown() override;

  IndexView& view() { return *view_; }
  // Asks the bloc for an emission and waits until the view has drawn it.
  void redraw();
  // A tap as a user makes it: after the window's tap debounce has passed.
  static void tap(QWidget* target);
  // A result record whose picture is `file`.
  static ImageListItem record(const QString& pid, AIOperateKey type = AIOperateKey::text_to_pic,
                              const QString& file = QString());

  QPointer<IndexView> view_;
};

}  // namespace index_view_test
