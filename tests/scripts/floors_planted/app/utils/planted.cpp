#include "app/utils/planted.h"

#include <QString>

#include "app/net/net_x.h"
#include "app/widgets/common/units.h"
#include "app/theme/theme.h"
#include "app/ui/index/index_bloc.h"
#include "app/tool_windows/hotkey/hotkey_theme.h"
#include "app/multi_window/window_map.h"
// #include "app/ui/main/main_bloc.h"
/* #include "app/ui/main/main_view.h" */
/*
#include "app/ui/main/main_page.h"
*/
