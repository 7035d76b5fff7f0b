// A demonstration without a user (for instance under xvfb-run): with
// ORVANEPRO_DEMO_THUMBNAILS=1 the window waits until the pictures of the
// files it was given are decoded, saves a picture of itself to
// ORVANEPRO_DEMO_SCREENSHOT when that is set, and closes.
#pragma once

class MainWindow;

bool thumbnailsDemoRequested();
void runThumbnailsDemo(MainWindow& window);
