#include "app/plateform_adapter/window_compositing.h"

#include <cstdlib>

#include <QByteArray>
#include <QGuiApplication>

#if defined(LUMETRA_HAS_XCB)
#include <xcb/xcb.h>
#endif

namespace {

#if defined(LUMETRA_HAS_XCB)
// A compositing manager owns the selection "_NET_WM_CM_S<screen>" of the screen it composites.
bool x11CompositorRuns(xcb_connection_t* connection) {
  const int screens = xcb_setup_roots_length(xcb_get_setup(connection));
  for (int screen = 0; screen < screens; ++screen) {
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(screen);
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 1, static_cast<uint16_t>(name.size()), name.constData()), nullptr);
    if (!atom) continue;
    const xcb_atom_t selection = atom->atom;
    std::free(atom);
    if (selection == XCB_ATOM_NONE) continue;
    xcb_get_selection_owner_reply_t* owner =
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr);
    const bool isOwned = owner && owner->owner != XCB_WINDOW_NONE;
    std::free(owner);
    if (isOwned) return true;
  }
  return false;
}
#endif

}  // namespace

bool topLevelTranslucencyShows() {
#if defined(LUMETRA_HAS_XCB)
  if (QGuiApplication::platformName() == QLatin1String("xcb")) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 && x11->connection()) return x11CompositorRuns(x11->connection());
  }
#endif
  // Windows, macOS and Wayland always composite; the offscreen platform keeps every window's alpha.
  return true;
}
