// Helpers of the image-service tests: fatal paths write to standard
// output, which death tests do not see, so it is sent to standard error.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

#include "engine/base/diagnostics.h"

// Runs statement in a death-test child with standard output joined to
// standard error, expecting exit status code and output matching regex.
#define EXPECT_EXIT_OUTPUT(statement, code, regex)                      \
  EXPECT_EXIT(                                                          \
      {                                                                 \
        dup2(STDERR_FILENO, STDOUT_FILENO);                             \
        statement;                                                      \
      },                                                                \
      ::testing::ExitedWithCode(code), regex)

// Switches the process's timing lines and allocation trace while it
// lives; both are off again afterwards.
class ScopedTraces {
 public:
  ScopedTraces(bool showTimes, bool traceMemory) { setProcessTraces(showTimes, traceMemory); }
  ~ScopedTraces() { setProcessTraces(false, false); }
  ScopedTraces(const ScopedTraces&) = delete;
  ScopedTraces& operator=(const ScopedTraces&) = delete;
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
