#pragma once

#include <QString>

// The operating system as a value, so the Windows and macOS branches run in tests here.
enum class OsKind { windows, mac, linux, other };

OsKind currentOs();

// Facilities only some systems have (DWM shadow and brightness, the system version). The product
// picks the implementation for the running system; tests inject one.
class NativeShell {
 public:
  virtual ~NativeShell() = default;
  virtual int systemMajorVersion() const = 0;
  virtual void setShadow(void* nativeWindow, bool on) = 0;
  virtual void setDarkBrightness(void* nativeWindow, bool dark) = 0;
};

// The shell for the running system (a Windows one on Windows, an inert one elsewhere).
NativeShell& nativeShell();
