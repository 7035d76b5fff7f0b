// Hands the engine's reports from its worker thread to the thread of a Qt
// object, as queued calls that the event loop runs in order. Calls still
// queued when the object is deleted are dropped.
#pragma once

#include "frontend/util/dispatcher.h"

class QObject;

class QtDispatcher : public Dispatcher {
 public:
  explicit QtDispatcher(QObject* context) : context_(context) {}
  void post(std::function<void()> task) override;

 private:
  QObject* context_;
};
