/*
 * Lookups walk the fixed table of all eight windows in declaration order and answer the first
 * match, or Null when none matches.
 */
#include "app/multi_window/enum_window.h"

namespace multi_window {

const std::array<EnumWindow, 8>& EnumWindow::values() {
  static constexpr std::array<EnumWindow, 8> kValues{Null,      AI_ENGINE_LIST, AI_SD_ADVANCE, PS_SETTING,
                                                     ART_MERGE, PROMPT_WORD,    CROP_IMG,      HOTKEY};
  return kValues;
}

EnumWindow EnumWindow::getEnumById(int id) {
  for (const EnumWindow& w : values()) {
    if (w.id_ == id) return w;
  }
  return Null;
}

EnumWindow EnumWindow::getEnumByKey(OperateKey key) {
  for (const EnumWindow& w : values()) {
    // Windows without a key are skipped; only ART_MERGE and CROP_IMG have one.
    if (w.aiOperateKey_ && *w.aiOperateKey_ == key) return w;
  }
  return Null;
}

QString EnumWindow::windowName() const {
  return QString::fromLatin1(name_.data(), static_cast<qsizetype>(name_.size()));
}

}  // namespace multi_window
