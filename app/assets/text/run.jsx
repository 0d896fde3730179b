// The commands the app calls at the end of the base script. Each writes its callback as its last step.

function RunGetSelectionConfig() {
  lumetraRunCommand("getConfig", lumetraGetConfig);
}

function RunGetImage() {
  lumetraRunCommand("getImage", lumetraGetImage);
}

function RunPushImage() {
  lumetraRunCommand("pushImage", lumetraPushImage);
}
