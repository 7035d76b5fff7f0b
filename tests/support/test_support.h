// Helpers shared by the test programs: running a program and capturing
// its output, scratch folders, and the sample photographs.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace testsupport {

// True in the AddressSanitizer build, where heavy cases are scaled down.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitizedBuild = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitizedBuild = true;
#else
constexpr bool kSanitizedBuild = false;
#endif
#else
constexpr bool kSanitizedBuild = false;
#endif

struct RunResult {
  int exitCode = -1;   // exit status, or 128 + signal number
  std::string output;  // standard output and standard error, interleaved
};

// Runs argv[0] (a path) with the arguments, in cwd when not empty, with
// extra environment entries "NAME=value" (or "NAME" alone to remove one).
RunResult runProgram(const std::vector<std::string>& argv, const std::string& cwd = "",
                     const std::vector<std::string>& env = {});

// A fresh folder below the system temporary folder, removed with its
// contents when the object goes out of scope.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

void writeFile(const std::string& path, const std::string& bytes);
std::string readFile(const std::string& path);
bool pathExists(const std::string& path);
std::vector<std::string> listDir(const std::string& path);
// How often part occurs in text (overlapping occurrences count).
int countOf(const std::string& text, const std::string& part);

// Folder of the sample photographs ($ORVANE_SHARED_DATA when set, else
// ../shared/data beside the checkout), or "" when it is not there.
std::string sharedDataDir();
// Folder of one sample set ("house", "pcb"), or "" when it holds no JPEG
// (".jpg" or ".JPG").
std::string sampleSetDir(const std::string& name);

}  // namespace testsupport

// Skips the current test when the sample photographs are not available.
// Skips the current test when one sample set is not available.
#define REQUIRE_SAMPLE_SET(name)                                                \
  do {                                                                          \
    if (::testsupport::sampleSetDir(name).empty())                              \
      GTEST_SKIP() << "sample set " << (name) << " (../shared/data) not available"; \
  } while (0)

#define REQUIRE_SHARED_DATA()                                                   \
  do {                                                                          \
    if (::testsupport::sharedDataDir().empty())                                 \
      GTEST_SKIP() << "sample photographs (../shared/data) not available";      \
  } while (0)
