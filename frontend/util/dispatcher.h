// Hands work to the thread that owns the controllers (the window's thread).
// Worker threads post what they have to report; the owner runs it in the
// order posted, between its other events, never inside a running handler.
#pragma once

#include <functional>

class Dispatcher {
 public:
  virtual ~Dispatcher() = default;
  // Safe from any thread.
  virtual void post(std::function<void()> task) = 0;
};
