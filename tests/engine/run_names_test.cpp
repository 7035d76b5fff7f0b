// Names of the run's own files: inputs that share a base name, folders
// with a backslash in their name, and bracketing copies of small shifts
// must each get files of their own inside the private temporary folder.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/engine/program_run_fixture.h"

namespace {

using programrun::contains;
using programrun::Scratch;

struct NamePair {
  const char* title;
  const char* folderA;
  const char* folderB;
  const char* fileA;
  const char* fileB;
};

void PrintTo(const NamePair& c, std::ostream* os) { *os << c.title; }

// The same two photographs fused under plain names and under the names
// of the case must give the same result, with nothing left behind.
class InputNames : public ::testing::TestWithParam<NamePair> {};

TEST_P(InputNames, EveryInputIsFusedFromItsOwnFiles) {
  const NamePair& c = GetParam();
  Scratch s;
  programrun::writeFrame(s.file("plain_a.jpg"), -60);
  programrun::writeFrame(s.file("plain_b.jpg"), 60);
  // Without the fusion record, which names the inputs.
  const testsupport::RunResult plain =
      s.run({"--no-metadata", "-o", "plain.tif", "plain_a.jpg", "plain_b.jpg"});
  ASSERT_EQ(plain.exitCode, 0) << plain.output;

  mkdir(s.file(c.folderA).c_str(), 0700);
  mkdir(s.file(c.folderB).c_str(), 0700);
  const std::string a = std::string(c.folderA) + "/" + c.fileA;
  const std::string b = std::string(c.folderB) + "/" + c.fileB;
  programrun::writeFrame(s.file(a), -60);
  programrun::writeFrame(s.file(b), 60);
  // A link planted where a name with a separator would lead: nothing may
  // be written through it.
  // (A file created and deleted there would still change its time.)
  const std::string trap = s.file("trap");
  mkdir(trap.c_str(), 0700);
  ASSERT_TRUE(programrun::setModificationTime(trap, 1000000));
  symlink(trap.c_str(), (s.privateDir() + "/Trip").c_str());
  symlink(trap.c_str(), (s.privateDir() + "/12").c_str());

  const testsupport::RunResult r = s.run({"--no-metadata", "-o", "named.tif", a, b});
  ASSERT_EQ(r.exitCode, 0) << r.output;
  EXPECT_EQ(testsupport::readFile(s.file("named.tif")), testsupport::readFile(s.file("plain.tif")));
  struct stat trapInfo {};
  ASSERT_EQ(stat(trap.c_str(), &trapInfo), 0);
  EXPECT_EQ(trapInfo.st_mtim.tv_sec, 1000000) << "files were written through the link";
  for (const std::string& name : s.leftovers())
    EXPECT_TRUE(name == "Trip" || name == "12") << "left behind: " << name;
}

std::string pairName(const ::testing::TestParamInfo<NamePair>& info) {
  return std::to_string(info.index);
}

INSTANTIATE_TEST_SUITE_P(
    Program, InputNames,
    ::testing::Values(NamePair{"same base name, checksum alike", "12", "21", "IMG.jpg", "IMG.jpg"},
                      NamePair{"backslash in the folder", "Photos\\Trip", "Photos\\Trip", "x.jpg", "y.jpg"},
                      NamePair{"backslash before a same name", "a\\12", "b\\12", "IMG.jpg", "IMG.jpg"}),
    pairName);

std::vector<std::string> linesStartingWith(const std::string& text, const std::string& start) {
  std::vector<std::string> found;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (line.rfind(start, 0) == 0) found.push_back(line);
  return found;
}

struct Bracketing {
  const char* shift;
  int images;           // entries of the run, copies included
  const char* warning;  // the validation line, or null
};

void PrintTo(const Bracketing& c, std::ostream* os) { *os << "-b " << c.shift; }

class BracketCopies : public ::testing::TestWithParam<Bracketing> {};

// Small shifts keep one copy each side under names of their own; shifts
// that are no number are reset with a line, as other values are.
TEST_P(BracketCopies, EachCopyHasItsOwnFile) {
  const Bracketing& c = GetParam();
  Scratch s;
  programrun::writeFrame(s.file("a.jpg"), -30);
  programrun::writeFrame(s.file("b.jpg"), 30);
  const testsupport::RunResult r = s.run({"-b", c.shift, "-o", "r.tif", "a.jpg", "b.jpg"});
  ASSERT_EQ(r.exitCode, 0) << r.output;
  EXPECT_TRUE(contains(r.output, "Input Images: " + std::to_string(c.images) + "\n")) << r.output;
  if (c.warning != nullptr) {
    EXPECT_TRUE(contains(r.output, std::string(c.warning) + "\n")) << r.output;
  }
  const std::vector<std::string> written = linesStartingWith(r.output, "AdjustExposure: Writing file: ");
  EXPECT_EQ(written.size(), static_cast<size_t>(c.images - 2)) << r.output;
  EXPECT_EQ(std::set<std::string>(written.begin(), written.end()).size(), written.size()) << r.output;
  EXPECT_EQ(s.leftovers(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Program, BracketCopies,
    ::testing::Values(Bracketing{"0.05", 6, nullptr}, Bracketing{"0,09", 6, nullptr},
                      Bracketing{"1", 6, nullptr}, Bracketing{"nan", 2, "Invalid auto-bracketing value...resetting"},
                      Bracketing{"inf", 2, "Invalid auto-bracketing value...resetting"},
                      Bracketing{"-inf", 2, "Invalid auto-bracketing value...resetting"},
                      Bracketing{"0.0001", 2, "Invalid auto-bracketing value...resetting"}));

}  // namespace
