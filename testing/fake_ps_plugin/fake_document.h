#pragma once

#include <QRect>
#include <QSize>

namespace fake_ps_plugin {

// The Photoshop document the fake works on. An empty selection, or one outside the document, is no
// valid selection target.
struct FakeDocument {
  bool open = true;
  QSize size{1024, 768};
  QRect selection{100, 50, 512, 512};
  bool visibleLayer = true;
};

}  // namespace fake_ps_plugin
