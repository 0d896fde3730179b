#include "app/routes/window_pages.h"

#include "app/multi_window/window_map.h"
#include "app/tool_windows/art_merge/art_merge_view.h"
#include "app/tool_windows/crop_image/crop_image_view.h"
#include "app/tool_windows/engine_list/ai_engine_list_page.h"
#include "app/tool_windows/hotkey/hotkey_setting_page.h"
#include "app/tool_windows/prompt_word/prompt_word_edit_view.h"
#include "app/tool_windows/ps_setting/photo_shop_setting_page.h"
#include "app/tool_windows/sd_advance/sd_advance_view.h"

namespace multi_window {

void installWindowPages() {
  // One line per tool window folder; a window without one opens empty.
  setWindowPage(EnumWindow::AI_SD_ADVANCE, tool_frame::pageBuilder<sd_advance::SdAdvancePage>());
  setWindowPage(EnumWindow::PS_SETTING, tool_frame::pageBuilder<ps_setting::PhotoShopSettingPage>());
  setWindowPage(EnumWindow::HOTKEY, tool_frame::pageBuilder<hotkey::HotkeySettingPage>());
  setWindowPage(EnumWindow::AI_ENGINE_LIST, tool_frame::pageBuilder<engine_list::AiEngineListPage>());
  setWindowPage(EnumWindow::PROMPT_WORD, tool_frame::pageBuilder<prompt_word::PromptWordEditPage>());
  setWindowPage(EnumWindow::ART_MERGE, tool_frame::pageBuilder<art_merge::ArtMergePage>());
  setWindowPage(EnumWindow::CROP_IMG, tool_frame::pageBuilder<crop_image::CropImagePage>());
}

}  // namespace multi_window
