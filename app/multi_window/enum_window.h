#pragma once

#include <array>
#include <optional>
#include <string_view>

#include <QString>

namespace multi_window {

// The windows of the program with their fixed ids. Ids are what the hub and the command line carry;
// `Null` (0) is the main window and also what every failed lookup answers.
class EnumWindow {
 public:
  // The AI operation that opens a window. Kept as text until the engine interface's operation enum
  // exists; switching means changing this alias and the two keys in the table.
  using OperateKey = std::string_view;

  static const EnumWindow Null;
  static const EnumWindow AI_ENGINE_LIST;
  static const EnumWindow AI_SD_ADVANCE;
  static const EnumWindow PS_SETTING;
  static const EnumWindow ART_MERGE;
  static const EnumWindow PROMPT_WORD;
  static const EnumWindow CROP_IMG;
  static const EnumWindow HOTKEY;

  // In declaration order; lookups answer the first match.
  static const std::array<EnumWindow, 8>& values();
  static EnumWindow getEnumById(int id);
  static EnumWindow getEnumByKey(OperateKey key);

  constexpr int id() const { return id_; }
  QString windowName() const;
  constexpr std::optional<OperateKey> aiOperateKey() const { return aiOperateKey_; }
  constexpr bool isToolWindow() const { return id_ != 0; }

  friend constexpr bool operator==(const EnumWindow& a, const EnumWindow& b) { return a.id_ == b.id_; }

 private:
  constexpr EnumWindow(int id, std::string_view name, std::optional<OperateKey> key)
      : id_(id), name_(name), aiOperateKey_(key) {}

  int id_;
  std::string_view name_;
  std::optional<OperateKey> aiOperateKey_;
};

// Constant-initialised, so other files may use the values during their own static initialisation.
inline constexpr EnumWindow EnumWindow::Null{0, "Null", std::nullopt};
inline constexpr EnumWindow EnumWindow::AI_ENGINE_LIST{10, "AI_ENGINE_LIST", std::nullopt};
inline constexpr EnumWindow EnumWindow::AI_SD_ADVANCE{20, "AI_SD_ADVANCE", std::nullopt};
inline constexpr EnumWindow EnumWindow::PS_SETTING{30, "PS_SETTING", std::nullopt};
inline constexpr EnumWindow EnumWindow::ART_MERGE{40, "ART_MERGE", "art_fusion"};
inline constexpr EnumWindow EnumWindow::PROMPT_WORD{50, "PROMPT_WORD", std::nullopt};
inline constexpr EnumWindow EnumWindow::CROP_IMG{60, "CROP_IMG", "expand_pic"};
inline constexpr EnumWindow EnumWindow::HOTKEY{70, "HOTKEY", std::nullopt};

}  // namespace multi_window
