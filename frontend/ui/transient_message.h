// A small notice that stays up while work goes on ("Adding image: ...").
// It never takes the keyboard focus from the window the user works in.
#pragma once

#include <QWidget>

class QLabel;

class TransientMessage : public QWidget {
  Q_OBJECT

 public:
  explicit TransientMessage(QWidget* parent = nullptr);

  void showMessage(const QString& text);
  void hideMessage();
  QString message() const;

 private:
  QLabel* label_;
};
