// The few window-system services that the headless front-end logic needs:
// message boxes, the debug log and the busy pointer. Each is a pluggable
// hook, so the window program connects its widgets and logger, and the
// tests and command-line tools capture or print them.
#pragma once

#include <functional>
#include <string>

// Title used by message boxes that have no title of their own.
inline constexpr const char* APP_TITLE = "Orvane Pro";

enum class MsgBoxIcon { None, Information, Exclamation, Error };

using MessageBoxHandler =
    std::function<void(const std::string& text, const std::string& title, MsgBoxIcon icon)>;
using DebugLogHandler = std::function<void(const std::string& line)>;
using CursorHandler = std::function<void(bool busy)>;

// Shows a modal message box through the installed handler (default: the
// title and text on standard error).
void showMessageBox(const std::string& text, const std::string& title = APP_TITLE,
                    MsgBoxIcon icon = MsgBoxIcon::None);
// Installs a handler; an empty function restores the default. Returns the previous one.
MessageBoxHandler setMessageBoxHandler(MessageBoxHandler handler);

// Writes one line to the program's debug log (default: dropped, like the
// log's default target). The window program installs DebugLogger::output.
void debugLog(const std::string& line);
DebugLogHandler setDebugLogHandler(DebugLogHandler handler);

// Shows (busy = true) or restores (false) the busy mouse pointer (default: nothing).
void setBusyCursor(bool busy);
CursorHandler setCursorHandler(CursorHandler handler);
