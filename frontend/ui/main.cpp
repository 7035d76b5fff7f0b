// orvanepro: the Orvane Pro window program. Files named on the command
// line are added at start as one batch (what a desktop entry's %F and a
// file manager's "Open with" pass).
#include <string>
#include <vector>

#include <QApplication>
#include <QStringList>
#include <QTimer>

#include "frontend/process/debug_logger.h"
#include "frontend/ui/main_window.h"
#include "frontend/ui/qt_hooks.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Orvane Pro"));
  QApplication::setDesktopFileName(QStringLiteral("orvanepro"));
  installQtHooks();

  std::vector<std::string> args;
  for (const QString& a : QApplication::arguments().mid(1)) args.push_back(fromQt(a));
  configureDebugLogger(args);
  QStringList files;
  for (const std::string& a : args) files << toQt(a);

  MainWindow window;
  window.show();
  if (!files.isEmpty()) QTimer::singleShot(0, &window, [&window, files] { window.addFiles(files); });
  return app.exec();
}
