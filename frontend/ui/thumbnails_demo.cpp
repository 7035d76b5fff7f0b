/*
 * Polls every 100 ms until the thumbnail list reports idle, then saves an optional screenshot and
 * closes the window.
 */
#include "frontend/ui/thumbnails_demo.h"

#include <QTimer>

#include "frontend/ui/list_thumbnails.h"
#include "frontend/ui/main_window.h"

bool thumbnailsDemoRequested() { return qEnvironmentVariable("ORVANEPRO_DEMO_THUMBNAILS") == QStringLiteral("1"); }

void runThumbnailsDemo(MainWindow& window) {
  auto* wait = new QTimer(&window);
  QObject::connect(wait, &QTimer::timeout, &window, [&window, wait] {
    if (!window.thumbnails().idle()) return;
    // Stopped before anything else, so a later tick cannot grab or close the window a second time.
    wait->stop();
    const QString shot = qEnvironmentVariable("ORVANEPRO_DEMO_SCREENSHOT");
    if (!shot.isEmpty()) window.grab().save(shot);
    window.close();
  });
  wait->start(100);
}
