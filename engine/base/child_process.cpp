// Child processes through posix_spawnp: the argument vector reaches the
// program as it is, so no file name is ever interpreted by a shell.
#include "engine/base/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "engine/base/run_temp_files.h"

extern char** environ;

namespace {

std::vector<char*> toArgv(const std::vector<std::string>& argv) {
  std::vector<char*> result;
  result.reserve(argv.size() + 1);
  for (const std::string& word : argv) result.push_back(const_cast<char*>(word.c_str()));
  result.push_back(nullptr);
  return result;
}

int waitForChild(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return CHILD_NOT_STARTED;
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return CHILD_NOT_STARTED;
}

// Starts argv with standard input from /dev/null and standard output on
// outputFd; returns the child's id, or -1.
pid_t spawnWithOutput(const std::vector<std::string>& argv, int outputFd, int closeFd) {
  if (argv.empty()) return -1;
  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) return -1;
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, outputFd, STDOUT_FILENO);
  if (outputFd != STDOUT_FILENO) posix_spawn_file_actions_addclose(&actions, outputFd);
  if (closeFd >= 0) posix_spawn_file_actions_addclose(&actions, closeFd);
  // The engine ignores SIGPIPE; the converter gets the usual behaviour back.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  std::vector<char*> args = toArgv(argv);
  pid_t pid = -1;
  // Anything buffered must not be duplicated into or overtaken by the child.
  std::fflush(stdout);
  int rc = posix_spawnp(&pid, args[0], &actions, &attributes, args.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? pid : -1;
}

}  // namespace

ChildResult runCapturingOutput(const std::vector<std::string>& argv, std::string& output) {
  ChildResult result;
  output.clear();
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return result;
  pid_t pid = spawnWithOutput(argv, fds[1], fds[0]);
  close(fds[1]);
  if (pid < 0) {
    close(fds[0]);
    return result;
  }
  char chunk[4096];
  for (;;) {
    ssize_t n = read(fds[0], chunk, sizeof chunk);
    if (n > 0) {
      output.append(chunk, static_cast<size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      break;
    }
  }
  close(fds[0]);
  result.started = true;
  result.exitStatus = waitForChild(pid);
  return result;
}

ChildResult runToFile(const std::vector<std::string>& argv, const std::string& outputPath) {
  ChildResult result;
  int fd = open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return result;
  stopIfRunEnding(outputPath);
  pid_t pid = spawnWithOutput(argv, fd, -1);
  close(fd);
  if (pid < 0) return result;
  result.started = true;
  result.exitStatus = waitForChild(pid);
  return result;
}
