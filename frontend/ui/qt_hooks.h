// Connects the headless core's window-system hooks (message boxes, busy
// pointer, modifier keys) to Qt.
#pragma once

#include <string>

#include <QString>

// Installs the Qt message box, busy pointer and keyboard hooks.
void installQtHooks();

// Texts cross between the core (UTF-8, CR LF line ends) and Qt.
QString toQt(const std::string& text);
std::string fromQt(const QString& text);
// CR LF (and lone CR) become LF, as Qt's widgets expect.
QString withUnixLineEnds(const std::string& text);
