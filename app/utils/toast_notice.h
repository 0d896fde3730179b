#pragma once

#include <optional>
#include <string_view>

#include <QString>

// A short notice in the current window, for the GUI-free core: the window's toast service registers
// itself under this face at start-up, so the core shows notices without knowing how they draw.
class ToastNotice {
 public:
  static constexpr std::string_view kTypeName = "ToastNotice";

  virtual ~ToastNotice() = default;

  // Whether the current window shows notices (a test or an early start-up step may have none).
  static bool isRegistered();
  static ToastNotice& of();

  // Bottom-centre notice; an empty text shows nothing.
  virtual void showToast(const QString& msg) = 0;
  // Centre notice; fontSize in design units, the toasts' own size when none.
  virtual void showCenterToast(const QString& msg, std::optional<double> fontSize = std::nullopt) = 0;
};
