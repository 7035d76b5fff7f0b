// Busy-pointer guard: shows the busy pointer while it lives, so every way
// out of a busy operation (return or exception) restores the pointer.
#pragma once

class cHourGlass {
 public:
  cHourGlass();   // busy pointer on (through setBusyCursor, gui_services.h)
  ~cHourGlass();  // restore()
  cHourGlass(const cHourGlass&) = delete;
  cHourGlass& operator=(const cHourGlass&) = delete;
  // Back to the default pointer (again at destruction; harmless twice).
  void restore();
};
