// Small interfaces through which the headless front-end logic reaches the
// user: message boxes, the status bar, the progress bar and a turn of the
// window system's message loop. The window program plugs widgets in; the
// batch command and the tests plug in terminal or recording versions.
#pragma once

#include <functional>
#include <string>

enum class MessageIcon { None, Information, Exclamation, Error };

class iMessageBox {
 public:
  virtual ~iMessageBox() = default;
  virtual void showMessage(const std::string& text, const std::string& title,
                           MessageIcon icon) = 0;
};

// Writes "title: text" to standard error; used when nobody plugged a box in.
class cStderrMessageBox : public iMessageBox {
 public:
  void showMessage(const std::string& text, const std::string& title,
                   MessageIcon icon) override;
};

// The status bar with its two keyed panels: 1 "status", 2 "status2".
class iStatusBar {
 public:
  virtual ~iStatusBar() = default;
  virtual int panelCount() const { return 2; }
  virtual void setPanelText(int panel, const std::string& text) = 0;
};

// The progress bar inside status panel 1: hide() sets the value to 0 too.
class iProgressBar {
 public:
  virtual ~iProgressBar() = default;
  virtual void show(int value) = 0;
  virtual void hide() = 0;
};

// One turn of the message loop; an empty function does nothing.
using EventPump = std::function<void()>;

// Milliseconds since system start (monotonic).
long long tickCountMs();
