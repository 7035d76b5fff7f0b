#include "engine/base/thread_start.h"

#include <exception>

std::vector<std::thread> startThreads(int count, const std::function<void(int)>& body) {
  std::vector<std::thread> threads;
  threads.reserve(static_cast<size_t>(count > 0 ? count : 0));
  // A thread that cannot start fails in pthread_create (std::system_error)
  // or, under an address space limit, already when its state is allocated
  // (the engine's memory error); either way no thread is left behind.
  try {
    for (int i = 0; i < count; ++i) threads.emplace_back(body, i);
  } catch (const std::exception&) {
  }
  return threads;
}
