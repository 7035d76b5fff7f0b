// orvanepro: the Orvane Pro window program.
#include <QApplication>

#include "frontend/ui/main_window.h"
#include "frontend/ui/qt_hooks.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  installQtHooks();
  MainWindow window;
  window.show();
  return app.exec();
}
