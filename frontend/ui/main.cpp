// orvanepro: the Orvane Pro window program. Files named on the command
// line are added at start as one batch (what a desktop entry's %F and a
// file manager's "Open with" pass).
//
// For demonstrations without a user (for instance under xvfb-run), the
// environment variable ORVANEPRO_DEMO_FUSE=1 starts "Fuse Images" once the
// files are added and closes the window when the run has ended, after
// saving a picture of it to ORVANEPRO_DEMO_SCREENSHOT when that is set;
// ORVANEPRO_DEMO_PREVIEW=1 shows previews in the options dialog instead
// (preview_demo.h), and ORVANEPRO_DEMO_THUMBNAILS=1 the list's pictures
// (thumbnails_demo.h).
#include <clocale>
#include <string>
#include <vector>

#include <QApplication>
#include <QStringList>
#include <QTimer>

#include "frontend/config/debug_logger.h"
#include "frontend/ui/main_window.h"
#include "frontend/ui/options_dialog_launcher.h"
#include "frontend/ui/preview_demo.h"
#include "frontend/ui/qt_hooks.h"
#include "frontend/ui/thumbnails_demo.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  // Qt takes the user's locale for the C library too; numbers in settings
  // files and engine commands keep '.' as their decimal point.
  std::setlocale(LC_NUMERIC, "C");
  QApplication::setApplicationName(QStringLiteral("Orvane Pro"));
  QApplication::setDesktopFileName(QStringLiteral("orvanepro"));
  installQtHooks();

  std::vector<std::string> args;
  for (const QString& a : QApplication::arguments().mid(1)) args.push_back(fromQt(a));
  configureDebugLogger(args);
  QStringList files;
  for (const std::string& a : args) files << toQt(a);

  MainWindow window;
  OptionsDialogLauncher* launcher = connectOptionsDialog(window);
  window.show();
  const bool demo = qEnvironmentVariable("ORVANEPRO_DEMO_FUSE") == QStringLiteral("1");
  QTimer::singleShot(0, &window, [&window, launcher, files, demo] {
    if (!files.isEmpty()) window.addFiles(files);
    if (previewDemoRequested()) {
      runPreviewDemo(window, *launcher);
      return;
    }
    if (thumbnailsDemoRequested()) {
      runThumbnailsDemo(window);
      return;
    }
    if (!demo) return;
    window.showConsole();
    window.fuseImages();
    // The screenshot once the run has ended.
    auto* waitForRun = new QTimer(&window);
    QObject::connect(waitForRun, &QTimer::timeout, &window, [&window, waitForRun] {
      if (window.isRunning()) return;
      waitForRun->stop();
      const QString shot = qEnvironmentVariable("ORVANEPRO_DEMO_SCREENSHOT");
      if (!shot.isEmpty()) window.grab().save(shot);
      window.close();
    });
    waitForRun->start(100);
  });
  return app.exec();
}
