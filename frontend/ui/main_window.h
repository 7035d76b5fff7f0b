// The main window "Orvane Pro": binds its widgets to the main-window controller.
#pragma once

#include <QMainWindow>

class MainWindow : public QMainWindow {
  Q_OBJECT

 public:
  explicit MainWindow(QWidget* parent = nullptr);
};
