#include "app/plateform_adapter/os_kind.h"

#include <QOperatingSystemVersion>

#ifdef Q_OS_WIN
#include <dwmapi.h>
#include <windows.h>
#endif

OsKind currentOs() {
#if defined(Q_OS_WIN)
  return OsKind::windows;
#elif defined(Q_OS_MACOS)
  return OsKind::mac;
#elif defined(Q_OS_LINUX)
  return OsKind::linux;
#else
  return OsKind::other;
#endif
}

namespace {
#ifdef Q_OS_WIN
class WindowsShell : public NativeShell {
 public:
  int systemMajorVersion() const override { return QOperatingSystemVersion::current().majorVersion(); }
  void setShadow(void* nativeWindow, bool on) override {
    // A one-pixel frame extension is what makes DWM draw the shadow of a frameless window.
    MARGINS margins = on ? MARGINS{1, 1, 1, 1} : MARGINS{0, 0, 0, 0};
    DwmExtendFrameIntoClientArea(static_cast<HWND>(nativeWindow), &margins);
  }
  void setDarkBrightness(void* nativeWindow, bool dark) override {
    BOOL value = dark ? TRUE : FALSE;
    constexpr DWORD kUseImmersiveDarkMode = 20;
    DwmSetWindowAttribute(static_cast<HWND>(nativeWindow), kUseImmersiveDarkMode, &value, sizeof value);
  }
};
#else
class InertShell : public NativeShell {
 public:
  int systemMajorVersion() const override { return QOperatingSystemVersion::current().majorVersion(); }
  void setShadow(void*, bool) override {}
  void setDarkBrightness(void*, bool) override {}
};
#endif
}  // namespace

NativeShell& nativeShell() {
#ifdef Q_OS_WIN
  static WindowsShell shell;
#else
  static InertShell shell;
#endif
  return shell;
}
