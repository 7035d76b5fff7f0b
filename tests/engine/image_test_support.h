// Helpers of the image-service tests: fatal paths write to standard
// output, which death tests do not see, so it is sent to standard error.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

#include "engine/app/params.h"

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

// The lines of text, without their line ends.
inline std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The '|'-separated fields of a -dm trace line.
inline std::vector<std::string> traceFields(const std::string& line) {
  std::vector<std::string> fields;
  std::istringstream in(line);
  for (std::string field; std::getline(in, field, '|');) fields.push_back(field);
  return fields;
}
