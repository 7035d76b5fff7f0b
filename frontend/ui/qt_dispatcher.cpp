/*
 * Posts each task as a queued call on context_'s thread.
 */
#include "frontend/ui/qt_dispatcher.h"

#include <QMetaObject>
#include <QObject>

void QtDispatcher::post(std::function<void()> task) {
  QMetaObject::invokeMethod(context_, std::move(task), Qt::QueuedConnection);
}
