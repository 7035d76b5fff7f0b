#include "frontend/ui/main_window.h"

#include "frontend/util/gui_services.h"

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
  setWindowTitle(QString::fromLatin1(APP_TITLE));
  resize(700, 425);
}
