/*
 * A top-level window that shows console buffer output in a read-only, unwrapped, fixed-font text
 * view. The buffer's append hook decodes each piece as UTF-8 and adds it at the end. Its clear
 * hook empties the view and resets the decoder. Esc clears the buffer and hides the window.
 */
#include "frontend/ui/console_window.h"

#include <QFontDatabase>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QVBoxLayout>

#include "frontend/ui/qt_hooks.h"

ConsoleWindow::ConsoleWindow(QWidget* parent) : QWidget(parent, Qt::Window), text_(new QPlainTextEdit(this)) {
  setWindowTitle(QStringLiteral("Orvane Console"));
  text_->setReadOnly(true);
  text_->setLineWrapMode(QPlainTextEdit::NoWrap);
  text_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->addWidget(text_);
  resize(640, 400);

  // The hooks capture this; the buffer is a member, so it goes with the window.
  buffer_.onAppend = [this](const std::string& appended) { append(appended); };
  buffer_.onClear = [this] { clearText(); };
}

void ConsoleWindow::showEx() {
  if (isMinimized()) showNormal();
  show();
  raise();
  activateWindow();
}

QString ConsoleWindow::text() const { return text_->toPlainText(); }

void ConsoleWindow::append(const std::string& bytes) {
  // The stateful decoder keeps an incomplete UTF-8 sequence at a piece's end and finishes it with
  // the next piece.
  QString piece = decoder_.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
  piece.remove(QLatin1Char('\r'));  // CR LF line ends: the LF alone breaks the line
  // A piece that held only CRs or the start of a split character adds nothing.
  if (piece.isEmpty()) return;
  QTextCursor cursor = text_->textCursor();
  cursor.movePosition(QTextCursor::End);
  cursor.insertText(piece);
  // Putting the moved cursor back and keeping it visible scrolls the view to the newest text.
  text_->setTextCursor(cursor);
  text_->ensureCursorVisible();
}

void ConsoleWindow::clearText() {
  text_->clear();
  // The reset drops any half-decoded character, so it cannot join text that arrives after the
  // clear.
  decoder_.resetState();
}

void ConsoleWindow::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    buffer_.clear();
    hide();
    return;
  }
  QWidget::keyPressEvent(event);
}
