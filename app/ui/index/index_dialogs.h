#pragma once

// The dialogs the index screen's generation shows, in one place.
namespace index_dialogs {

// No Photoshop installation is configured yet: offers to configure the first one.
void showNoPsDialog();
// Photoshop does not answer but its plug-in file is there: offers to start Photoshop.
void showPsOpenDialog();
// Photoshop does not answer and the plug-in file is missing.
void showNoPsPluginDialog();
// A generation failed.
void showAiFailDialog();
// The engine lacks ControlNet or its model.
void showHelpDialog(bool isSmall);

}  // namespace index_dialogs
