// A preview without a user, for demonstrations (for instance under
// xvfb-run): ORVANEPRO_DEMO_PREVIEW=1 opens the options dialog for the
// files on the command line, makes a Small/Fast preview, then a second one
// with a brighter exposure curve, steps back to the first, zooms in
// ORVANEPRO_DEMO_ZOOM steps with "+" when that is set, starts a third
// preview and stops it with Escape when ORVANEPRO_DEMO_STOP=1, saves a
// picture of the dialog to ORVANEPRO_DEMO_SCREENSHOT when that is set, and
// closes.
#pragma once

class MainWindow;
class OptionsDialogLauncher;

bool previewDemoRequested();
void runPreviewDemo(MainWindow& window, OptionsDialogLauncher& launcher);
