// Helpers of the image-service tests: console output captured, engine
// errors checked the way main would report them, the process's traces
// switched for a test.
#pragma once

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>

#include <sstream>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "engine/base/diagnostics.h"
#include "engine/base/engine_error.h"
#include "engine/base/run_temp_files.h"
#include "engine/base/temp_file_deleter.h"

// Output of f on standard output.
template <typename F>
std::string capturedStdout(F f) {
  ::testing::internal::CaptureStdout();
  f();
  return ::testing::internal::GetCapturedStdout();
}

// How a run would end if f were its work: the console output up to the
// error and the error's own lines as main prints them, and the exit
// status (0 when f returns). After an error the run's clean-up is done as
// at the end of the process: its registered temporary files are removed.
struct EngineRunEnd {
  int status = 0;
  std::string output;
};

// While alive, memory this thread allocates is not reported as leaked: an
// engine error ends the run, and what the code it left had allocated is
// given back with the process (as in the engine itself), not on the way up.
class ErrorPathAllocations {
 public:
  ErrorPathAllocations() {
#if defined(__SANITIZE_ADDRESS__)
    __lsan_disable();
#endif
  }
  ~ErrorPathAllocations() {
#if defined(__SANITIZE_ADDRESS__)
    __lsan_enable();
#endif
  }
  ErrorPathAllocations(const ErrorPathAllocations&) = delete;
  ErrorPathAllocations& operator=(const ErrorPathAllocations&) = delete;
};

template <typename F>
EngineRunEnd engineRunEndOf(F f) {
  EngineRunEnd end;
  end.output = capturedStdout([&] {
    const ErrorPathAllocations leftToTheProcess;
    try {
      f();
    } catch (const EngineError& error) {
      end.status = error.status();
      printEngineError(error);
    }
  });
  if (end.status != 0) {
    waitForTempFileDeletions();
    deleteRegisteredTempFiles();
  }
  return end;
}

// Expects statement to end the run by an engine error with exit status
// code and output (as above) that contains a match of regex, with the
// regular expressions of death tests.
#define EXPECT_ENGINE_ERROR(statement, code, regex)                                           \
  do {                                                                                        \
    const EngineRunEnd end_ = engineRunEndOf([&] { statement; });                                         \
    EXPECT_EQ(end_.status, code) << end_.output;                                              \
    EXPECT_TRUE(::testing::internal::RE::PartialMatch(end_.output,                            \
                                                      ::testing::internal::RE(regex)))        \
        << "output:\n" << end_.output << "\nexpected to match: " << (regex);                   \
  } while (false)

// Runs statement in a death-test child with standard output joined to
// standard error, expecting exit status code and output matching regex.
#define EXPECT_EXIT_OUTPUT(statement, code, regex)                      \
  EXPECT_EXIT(                                                          \
      {                                                                 \
        dup2(STDERR_FILENO, STDOUT_FILENO);                             \
        statement;                                                      \
      },                                                                \
      ::testing::ExitedWithCode(code), regex)

// While alive, files of this process cannot grow beyond bytes: a write
// past the limit fails (EFBIG) as on a full disk, instead of raising
// SIGXFSZ.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    previous_ = std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{bytes, saved_.rlim_max};
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, previous_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved_{};
  void (*previous_)(int) = nullptr;
};

// Switches the process's timing lines and allocation trace while it
// lives; both are off again afterwards.
class ScopedTraces {
 public:
  ScopedTraces(bool showTimes, bool traceMemory) { setProcessTraces(showTimes, traceMemory); }
  ~ScopedTraces() { setProcessTraces(false, false); }
  ScopedTraces(const ScopedTraces&) = delete;
  ScopedTraces& operator=(const ScopedTraces&) = delete;
};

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
