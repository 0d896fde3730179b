#include "app/tool_windows/hotkey/hotkey_setting_page.h"
#include "app/ui/main/main_page.h"
#include "app/entry_page/entry_page.h"
