// Busy-pointer guard: shows the busy pointer while it lives, so every way
// out of a busy operation (return or exception) restores the pointer.
#pragma once

class HourGlass {
 public:
  HourGlass();   // busy pointer on (through setBusyCursor, gui_services.h)
  ~HourGlass();  // restore()
  HourGlass(const HourGlass&) = delete;
  HourGlass& operator=(const HourGlass&) = delete;
  // Back to the default pointer (again at destruction; harmless twice).
  void restore();
};
