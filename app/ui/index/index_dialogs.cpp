#include "app/ui/index/index_dialogs.h"

#include "app/photoshop/photoshop_config.h"
#include "app/widgets/dialogs/help_dialogs.h"
#include "app/widgets/dialogs/ps_dialogs.h"
#include "app/widgets/ui_services/uix.h"

namespace index_dialogs {

// The first installation is configured from nothing: every field of the item starts empty.
void showNoPsDialog() { UIX::of().showDialog(new dialogs::NoPsDialog(photoshop::PhotoshopItem())); }

void showPsOpenDialog() { UIX::of().showDialog(new dialogs::PsOpenDialog()); }

void showNoPsPluginDialog() { UIX::of().showDialog(new dialogs::NoPsPluginDialog()); }

void showAiFailDialog() { UIX::of().showDialog(new dialogs::AiFailDialog()); }

void showHelpDialog(bool isSmall) { UIX::of().showDialog(new dialogs::HelpDialog(isSmall)); }

}  // namespace index_dialogs
