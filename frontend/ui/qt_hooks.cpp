/*
 * Supplies Qt versions of the core's message box, busy pointer and modifier-key hooks, and
 * converts text between std::string and QString for them.
 */
#include "frontend/ui/qt_hooks.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QMessageBox>

#include "frontend/util/gui_services.h"
#include "frontend/util/keyboard_utils.h"

namespace {

QMessageBox::Icon qtIcon(MsgBoxIcon icon) {
  switch (icon) {
    case MsgBoxIcon::Information: return QMessageBox::Information;
    case MsgBoxIcon::Exclamation: return QMessageBox::Warning;
    case MsgBoxIcon::Error: return QMessageBox::Critical;
    case MsgBoxIcon::None: break;
  }
  // Icons without a Qt counterpart, None among them, show no icon.
  return QMessageBox::NoIcon;
}

void showQtMessageBox(const std::string& text, const std::string& title, MsgBoxIcon icon) {
  QMessageBox box(qtIcon(icon), toQt(title), withUnixLineEnds(text), QMessageBox::Ok,
                  QApplication::activeWindow());
  // exec() is modal and returns only after OK is pressed or the box is closed.
  box.exec();
}

// The busy pointer is on or off, however many guards asked for it: one
// override at most, so a guard restored twice never leaves a stale pointer.
void setQtBusyCursor(bool busy) {
  if (busy) {
    if (QGuiApplication::overrideCursor() == nullptr)
      QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
  } else {
    while (QGuiApplication::overrideCursor() != nullptr) QGuiApplication::restoreOverrideCursor();
  }
}

bool qtKeyDown(ModifierKey key) {
  // This asks for the keys' current state, not their state at the last event; any key other than
  // Control is read as Shift.
  const Qt::KeyboardModifiers mods = QGuiApplication::queryKeyboardModifiers();
  return mods.testFlag(key == ModifierKey::Control ? Qt::ControlModifier : Qt::ShiftModifier);
}

}  // namespace

void installQtHooks() {
  setMessageBoxHandler(showQtMessageBox);
  setCursorHandler(setQtBusyCursor);
  setKeyStateProvider(qtKeyDown);
}

// fromStdString reads the bytes as UTF-8.
QString toQt(const std::string& text) { return QString::fromStdString(text); }

std::string fromQt(const QString& text) { return text.toStdString(); }

QString withUnixLineEnds(const std::string& text) {
  QString s = toQt(text);
  // CR LF is replaced first, so a CR LF pair becomes one LF, not two.
  s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return s;
}
