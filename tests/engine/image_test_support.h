// Helpers of the image-service tests: fatal paths write to standard
// output, which death tests do not see, so it is sent to standard error.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "engine/cli/params.h"

// Runs statement in a death-test child with standard output joined to
// standard error, expecting exit status code and output matching regex.
#define EXPECT_EXIT_OUTPUT(statement, code, regex)                      \
  EXPECT_EXIT(                                                          \
      {                                                                 \
        dup2(STDERR_FILENO, STDOUT_FILENO);                             \
        statement;                                                      \
      },                                                                \
      ::testing::ExitedWithCode(code), regex)

// Restores the process-wide parameters after a test changes them.
class ParamsGuard {
 public:
  ParamsGuard() : saved_(gParams) {}
  ~ParamsGuard() { gParams = saved_; }
  ParamsGuard(const ParamsGuard&) = delete;
  ParamsGuard& operator=(const ParamsGuard&) = delete;

 private:
  FusionParams saved_;
};

// Output of f on standard output.
template <typename F>
std::string capturedStdout(F f) {
  ::testing::internal::CaptureStdout();
  f();
  return ::testing::internal::GetCapturedStdout();
}
