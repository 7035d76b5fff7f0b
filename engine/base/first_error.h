// Errors of work that runs on several threads: each thread runs its share
// through run(), which keeps the first exception raised and drops the
// later ones, and the thread that waits for them all throws it again.
#pragma once

#include <exception>
#include <mutex>

class FirstError {
 public:
  // Calls f(); an exception it raises is kept (the first one only), not
  // passed on.
  template <typename F>
  void run(F&& f) noexcept {
    try {
      f();
    } catch (...) {
      keep(std::current_exception());
    }
  }

  bool happened() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return error_ != nullptr;
  }

  // Throws the kept exception, if any.
  void rethrowIfAny() const {
    std::exception_ptr error;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      error = error_;
    }
    if (error) std::rethrow_exception(error);
  }

 private:
  void keep(std::exception_ptr error) noexcept {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!error_) error_ = std::move(error);
  }

  mutable std::mutex mutex_;
  std::exception_ptr error_;
};
