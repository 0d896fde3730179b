#include "app/widgets/ui_services/hotkey_service.h"
#include "app/ui/index/image_gen_item_bloc.h"
#include "app/entry_page/app_startup.h"
