#include "app/ui/index/index_dialogs.h"

#include <QString>

#include "foundation/log_wrapper/log_x.h"

namespace index_dialogs {
namespace {
// Every dialog the screen decides on is logged, so a support log shows what the user was told.
void announce(const char* name) { LogX::d(QStringLiteral("弹窗：") + QString::fromLatin1(name)); }
}  // namespace

void showNoPsDialog() { announce("NoPsDialog"); }

void showPsOpenDialog() { announce("PsOpenDialog"); }

void showNoPsPluginDialog() { announce("NoPsPluginDialog"); }

void showAiFailDialog() { announce("AiFailDialog"); }

void showHelpDialog(bool isSmall) { announce(isSmall ? "HelpDialog(small)" : "HelpDialog"); }

}  // namespace index_dialogs
