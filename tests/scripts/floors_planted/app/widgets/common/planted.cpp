#include "app/multi_window/window_map.h"
#include "app/theme/theme.h"
#include "app/ui/settings/settings_page.h"
#include "app/tool_windows/engine_list/ai_engine_list_page.h"
