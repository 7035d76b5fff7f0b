// Libraries that the alignment module brings along may start threads of
// their own when they load (OpenBLAS does). A stand-in module that behaves
// like them shows that the engine keeps them single-threaded, turns a
// library's self-sent interrupt into a fatal error and never waits for a
// library thread once the result is written.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ostream>
#include <string>

#include "tests/engine/program_run_fixture.h"

namespace {

using programrun::contains;
using programrun::Scratch;

struct Case {
  const char* library;  // STAND_IN_LIBRARY
  const char* threads;  // OPENBLAS_NUM_THREADS set by the caller; "" for unset
  int status;
  const char* says;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.library << " " << c.threads; }

class LibraryThreads : public ::testing::TestWithParam<Case> {};

TEST_P(LibraryThreads, RunEndsAsIfTheLibraryHadNoThreads) {
  const Case& c = GetParam();
  // The engine and the stand-in module side by side, as installed.
  testsupport::TempDir place;
  const std::string program = programrun::copyOfProgram(place.path());
  const std::string module = place.file("liborvane-registration.so");
  testsupport::writeFile(module, testsupport::readFile(STAND_IN_MODULE));
  ASSERT_EQ(chmod(module.c_str(), 0644), 0);

  Scratch s;
  programrun::writeFrame(s.file("a.jpg"), -40);
  programrun::writeFrame(s.file("b.jpg"), 40);
  std::vector<std::string> env = {"TMPDIR=" + s.tmp(), std::string("STAND_IN_LIBRARY=") + c.library,
                                  "OPENBLAS_NUM_THREADS"};
  if (*c.threads) env.back() += std::string("=") + c.threads;
  // A run that never ends is stopped after a minute (status 124).
  const testsupport::RunResult run = testsupport::runProgram(
      {"/usr/bin/timeout", "-s", "KILL", "60", program, "--align", "-o", "r.tif", "a.jpg", "b.jpg"},
      s.path(), env);
  EXPECT_EQ(run.exitCode, c.status) << run.output;
  EXPECT_TRUE(contains(run.output, c.says)) << run.output;
  EXPECT_EQ(testsupport::pathExists(s.file("r.tif")), c.status == 0);
  EXPECT_EQ(s.leftovers(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Loads, LibraryThreads,
    ::testing::Values(
        // A pool a core (or as many as the caller asked for) would not
        // start under a process limit: the engine asks for none.
        Case{"pool", "", 0, "Writing r.tif"}, Case{"pool", "16", 0, "Writing r.tif"},
        // A library that gives up all the same ends the run as a fatal error.
        Case{"raise", "", 1, "\nFatal Error: A library the engine uses stopped the run"},
        // A library thread that exit() would wait for forever.
        Case{"linger", "", 0, "Writing r.tif"}),
    [](const ::testing::TestParamInfo<Case>& info) {
      return std::string(info.param.library) + (*info.param.threads ? "Asked" : "");
    });

}  // namespace
