#include "app/widgets/ai_conn/ai_conn_settings_page.h"
#include "app/ui/main/main_page.h"
#include "app/tool_windows/ai_base/base_ai_bloc.h"
#include "app/routes/window_pages.h"
