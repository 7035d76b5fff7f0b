// Runs of the real engine program on small photographs made by the test:
// a scratch folder for inputs and results, and a private temporary
// folder of its own that can be checked for leftovers.
#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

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
  // The runs' work folders ("run-<pid>-<random>") in the private folder.
  std::vector<std::string> runFolders() const {
    std::vector<std::string> folders;
    for (const std::string& name : leftovers())
      if (name.rfind("run-", 0) == 0) folders.push_back(name);
    return folders;
  }

  // Starts the engine in the scratch folder with its temporary folder in
  // tmp(), its output on outputFd (or /dev/null when -1), and an address
  // space limit of limitBytes when not 0. Returns the child's id.
  pid_t start(std::vector<std::string> args, int outputFd = -1, rlim_t limitBytes = 0) const {
    args.insert(args.begin(), ORVANE_BIN);
    const pid_t pid = fork();
    if (pid != 0) return pid;
    setenv("TMPDIR", tmp().c_str(), 1);
    if (chdir(dir_.path().c_str()) != 0) _exit(126);
    const int out = outputFd >= 0 ? outputFd : open("/dev/null", O_WRONLY);
    dup2(out, STDOUT_FILENO);
    dup2(out, STDERR_FILENO);
    if (limitBytes != 0) {
      const rlimit limit{limitBytes, limitBytes};
      setrlimit(RLIMIT_AS, &limit);
    }
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }

  // Runs the engine as start() does under an address space limit of
  // limitBytes: its exit status (128 + the signal when one ended it) and
  // its output.
  testsupport::RunResult runWithLimit(const std::vector<std::string>& args,
                                      rlim_t limitBytes) const {
    const std::string log = file("limited-run.txt");
    const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const pid_t pid = start(args, fd, limitBytes);
    close(fd);
    int status = 0;
    waitpid(pid, &status, 0);
    testsupport::RunResult result;
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.output = testsupport::readFile(log);
    std::remove(log.c_str());
    return result;
  }

  // Runs the engine in the scratch folder with its temporary folder in tmp().
  testsupport::RunResult run(std::vector<std::string> args) const {
    args.insert(args.begin(), ORVANE_BIN);
    return testsupport::runProgram(args, dir_.path(), {"TMPDIR=" + tmp()});
  }

 private:
  testsupport::TempDir dir_;
};

// A copy of the engine program in folder (as a program installed there
// would be, with nothing beside it); its path.
inline std::string copyOfProgram(const std::string& folder) {
  const std::string program = folder + "/orvane";
  testsupport::writeFile(program, testsupport::readFile(ORVANE_BIN));
  chmod(program.c_str(), 0755);
  return program;
}

// Sets the access and modification time of path to `seconds` after the
// epoch (a replaced photo must look replaced, whatever the clock does).
inline bool setModificationTime(const std::string& path, time_t seconds) {
  const timespec times[2] = {{seconds, 0}, {seconds, 0}};
  return utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

inline bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

}  // namespace programrun
