// A program started in the background for tests that signal it while it
// runs: its standard output and standard error are read as they come.
#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

// A program running in the background with its output (standard output and
// standard error) read as it comes.
class RunningProgram {
 public:
  RunningProgram(const std::vector<std::string>& argv, const std::string& configHome,
                 const std::vector<std::string>& extraEnv = {}) {
    int fds[2];
    if (pipe(fds) != 0) return;
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::string xdg = "XDG_CONFIG_HOME=" + configHome;
    std::vector<std::string> env = {xdg, "PATH=/usr/bin:/bin"};
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data()) != 0) pid = 0;
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    fd_ = fds[0];
  }
  ~RunningProgram() {
    if (pid > 0 && !reaped_) {
      kill(pid, SIGKILL);
      finish();
    }
    if (fd_ >= 0) close(fd_);
  }
  // Reads until text has arrived (true) or the output ends (false).
  bool waitFor(const std::string& text) {
    while (output.find(text) == std::string::npos)
      if (!readSome()) return false;
    return true;
  }
  // Reads to the end and returns the exit status (128 + signal when killed).
  int finish() {
    while (readSome()) {}
    int status = 0;
    if (pid <= 0 || waitpid(pid, &status, 0) != pid) return -1;
    reaped_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  pid_t pid = 0;
  std::string output;

 private:
  bool readSome() {
    char buffer[4096];
    ssize_t n;
    do {
      n = read(fd_, buffer, sizeof buffer);
    } while (n < 0 && errno == EINTR);
    if (n <= 0) return false;
    output.append(buffer, static_cast<size_t>(n));
    return true;
  }
  int fd_ = -1;
  bool reaped_ = false;
};

