// Command lines that must end the run before any image is read or any
// file is written: an argument that only looks like an option, and a
// result name that cannot take a result.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/engine/program_run_fixture.h"

namespace {

using programrun::contains;
using programrun::Scratch;

struct Refusal {
  const char* title;
  std::function<bool(const Scratch&)> prepare;  // false: not possible here (skipped)
  std::vector<std::string> args;
  const char* message;  // what the fatal line says
  std::function<void(const Scratch&)> check;
};

void PrintTo(const Refusal& c, std::ostream* os) { *os << c.title; }

bool isFifo(const std::string& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0 && S_ISFIFO(info.st_mode);
}

const Refusal kRefusals[] = {
    {"a photo named like an option is no -o",
     [](const Scratch& s) {
       programrun::writeFrame(s.file("-old.jpg"), 0);
       return true;
     },
     {"-o", "res.tif", "-old.jpg", "a.jpg", "b.jpg", "c.jpg"}, "Unknown option -old.jpg", nullptr},
    {"a photo named -c.jpg is no YCC switch", nullptr, {"-o", "res.tif", "a.jpg", "-c.jpg"},
     "Unknown option -c.jpg", nullptr},
    {"--no-info is not --info", nullptr, {"--no-info", "a.jpg"}, "Unknown option --no-info", nullptr},
    {"a named pipe as output",
     [](const Scratch& s) { return mkfifo(s.file("out.tif").c_str(), 0600) == 0; },
     {"-o", "out.tif", "a.jpg", "b.jpg"}, "The output out.tif exists and is not a regular file",
     [](const Scratch& s) { EXPECT_TRUE(isFifo(s.file("out.tif"))); }},
    {"a device node as output",
     [](const Scratch& s) {
       return mknod(s.file("dev.tif").c_str(), S_IFCHR | 0666, makedev(1, 7)) == 0;
     },
     {"-o", "dev.tif", "a.jpg", "b.jpg"}, "The output dev.tif exists and is not a regular file",
     [](const Scratch& s) {
       struct stat info {};
       ASSERT_EQ(lstat(s.file("dev.tif").c_str(), &info), 0);
       EXPECT_TRUE(S_ISCHR(info.st_mode));
     }},
    {"a folder as output",
     [](const Scratch& s) { return mkdir(s.file("out.jpg").c_str(), 0700) == 0; },
     {"-o", "out.jpg", "a.jpg", "b.jpg"}, "The output out.jpg exists and is not a regular file",
     nullptr},
    {"a missing output folder", nullptr, {"-o", "missing/res.tif", "a.jpg", "b.jpg"},
     "Cannot use the output folder missing of missing/res.tif: No such file or directory", nullptr},
    {"an output folder that is a file", nullptr, {"-o", "a.jpg/res.tif", "a.jpg", "b.jpg"},
     "The output folder a.jpg of a.jpg/res.tif is not a folder", nullptr},
    {"a read-only output folder",
     [](const Scratch& s) {
       // The superuser may write anywhere: nothing to refuse then.
       return geteuid() != 0 && mkdir(s.file("ro").c_str(), 0500) == 0;
     },
     {"-o", "ro/res.tif", "a.jpg", "b.jpg"}, "Cannot write to the output folder ro of ro/res.tif: Permission denied",
     nullptr},
};

class Refused : public ::testing::TestWithParam<Refusal> {};

TEST_P(Refused, BeforeAnythingIsReadOrWritten) {
  const Refusal& c = GetParam();
  Scratch s;
  for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) programrun::writeFrame(s.file(name), 10);
  if (c.prepare && !c.prepare(s)) GTEST_SKIP() << "cannot be set up here";
  const std::string photo = testsupport::readFile(s.file("a.jpg"));
  const std::vector<std::string> before = testsupport::listDir(s.path());

  const testsupport::RunResult r = s.run(c.args);
  EXPECT_EQ(r.exitCode, 1) << r.output;
  EXPECT_TRUE(contains(r.output, std::string("\nFatal Error: ") + c.message + "\n")) << r.output;
  EXPECT_FALSE(contains(r.output, "Analyzing")) << r.output;
  EXPECT_EQ(testsupport::readFile(s.file("a.jpg")), photo);
  EXPECT_EQ(testsupport::listDir(s.path()), before);
  EXPECT_EQ(s.leftovers(), std::vector<std::string>{});
  if (c.check) c.check(s);
}

std::string refusalName(const ::testing::TestParamInfo<Refusal>& info) {
  std::string name = std::to_string(info.index) + "_";
  for (const char* p = info.param.title; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Program, Refused, ::testing::ValuesIn(kRefusals), refusalName);

// "--" ends the options: a photo whose name begins with '-' is fused.
TEST(Program, DoubleDashMakesTheRestInputNames) {
  Scratch s;
  programrun::writeFrame(s.file("-dark.jpg"), -40);
  programrun::writeFrame(s.file("b.jpg"), 40);
  const testsupport::RunResult r = s.run({"-o", "res.tif", "--", "-dark.jpg", "b.jpg"});
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_TRUE(contains(r.output, "Analyzing -dark.jpg")) << r.output;
  EXPECT_TRUE(testsupport::pathExists(s.file("res.tif")));
}

}  // namespace
