// Runs of the real engine program on small photographs made by the test:
// a scratch folder for inputs and results, and a private temporary
// folder of its own that can be checked for leftovers.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/engine/fusion_fixtures.h"
#include "tests/support/test_support.h"

namespace programrun {

// A bracketed frame: a pattern with detail and colour, brighter with
// `exposure`.
inline void writeFrame(const std::string& path, int exposure, int width = 48, int height = 40) {
  fixtures::writeJpegFile(path, width, height, [exposure](int x, int y, int c) {
    const int v = ((x * 7 + y * 3) % 64) * 2 + c * 20 + exposure;
    return v < 0 ? 0 : v > 255 ? 255 : v;
  });
}

class Scratch {
 public:
  Scratch() { mkdir(tmp().c_str(), 0700); }

  std::string file(const std::string& name) const { return dir_.file(name); }
  const std::string& path() const { return dir_.path(); }
  std::string tmp() const { return dir_.file("tmp"); }
  // The engine's private temporary folder under tmp().
  std::string privateDir() const { return tmp() + "/orvane-" + std::to_string(geteuid()); }
  std::vector<std::string> leftovers() const { return testsupport::listDir(privateDir()); }

  // Runs the engine in the scratch folder with its temporary folder in tmp().
  testsupport::RunResult run(std::vector<std::string> args) const {
    args.insert(args.begin(), ORVANE_BIN);
    return testsupport::runProgram(args, dir_.path(), {"TMPDIR=" + tmp()});
  }

 private:
  testsupport::TempDir dir_;
};

inline bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

}  // namespace programrun
