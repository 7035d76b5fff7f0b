// Connects the main window's "Configure Settings..." to the options dialog:
// the dialog edits the window's configuration with the images of the
// lowest batch ID, and OK brings the preview check marks back to the list.
#pragma once

class MainWindow;
class OptionsDialogLauncher;

// The launcher must live as long as the window (it is the window's child).
OptionsDialogLauncher* connectOptionsDialog(MainWindow& window);
