// The console window "Orvane Console": shows the engine's output that the
// core's console buffer lets through (at most about twice a second). Esc
// hides it and empties it.
#pragma once

#include <QStringDecoder>
#include <QWidget>

#include "frontend/engine_client/console_buffer.h"

class QPlainTextEdit;

class ConsoleWindow : public QWidget {
  Q_OBJECT

 public:
  explicit ConsoleWindow(QWidget* parent = nullptr);

  ConsoleBuffer& buffer() { return buffer_; }
  // Restores a minimised console, shows it and brings it to the front.
  void showEx();
  // The text shown.
  QString text() const;

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void append(const std::string& bytes);
  void clearText();

  ConsoleBuffer buffer_;
  QPlainTextEdit* text_;
  // Engine output arrives in pieces that may split a character.
  QStringDecoder decoder_{QStringDecoder::Utf8};
};
