#pragma once

#include "app/utils/utils.h"
#include "app/widgets/ui_services/uix.h"
#include "app/tool_windows/frame/tool_window_page.h"
#include "app/ui/main/main_page.h"
