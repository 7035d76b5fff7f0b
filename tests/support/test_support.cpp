/*
 * Implements the shared test helpers. runProgram forks a child whose standard output and standard
 * error both feed one pipe; the parent reads that pipe to end of file and then reaps the child, so
 * the result holds the interleaved text and an exit code. TempDir makes a unique folder with
 * mkdtemp below $TMPDIR or /tmp and removes it recursively on destruction. The file helpers wrap
 * streams and lstat. sampleSetDir combines sharedDataDir and listDir to find a folder that holds
 * at least one JPEG.
 */
#include "tests/support/test_support.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace testsupport {

RunResult runProgram(const std::vector<std::string>& argv, const std::string& cwd,
                     const std::vector<std::string>& env) {
  RunResult result;
  int fds[2];
  if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    close(fds[0]);
    // Descriptors 1 and 2 both point at the write end, so the parent sees the two streams in the
    // order they were written.
    dup2(fds[1], 1);
    dup2(fds[1], 2);
    close(fds[1]);
    // Standard input reads /dev/null, so a child that asks for input gets end of file instead of
    // waiting forever.
    int devnull = open("/dev/null", O_RDONLY);
    if (devnull >= 0) dup2(devnull, 0);
    // A failed chdir gives 126 and a failed execv gives 127; _exit leaves without running the
    // parent's atexit handlers in the child.
    if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
    for (const auto& e : env) {
      auto eq = e.find('=');
      if (eq == std::string::npos) unsetenv(e.c_str());
      else setenv(e.substr(0, eq).c_str(), e.substr(eq + 1).c_str(), 1);
    }
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // execv does no PATH search, so argv[0] must be a path; the child keeps the environment as
    // changed above.
    execv(args[0], args.data());
    _exit(127);
  }
  // Without closing the parent's copy of the write end, read would never see end of file.
  close(fds[1]);
  char buf[4096];
  ssize_t n;
  // Reading everything before waitpid stops a child with more output than the pipe holds from
  // blocking; EINTR retries the read.
  while ((n = read(fds[0], buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR))
    if (n > 0) result.output.append(buf, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A child killed by signal 9 reports 128 + 9 = 137.
  if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  else if (WIFSIGNALED(status)) result.exitCode = 128 + WTERMSIG(status);
  return result;
}

TempDir::TempDir() {
  const char* base = getenv("TMPDIR");
  // An empty TMPDIR counts as unset; mkdtemp replaces the six trailing X characters.
  std::string tmpl = std::string(base && *base ? base : "/tmp") + "/orvane-test-XXXXXX";
  // mkdtemp writes into its argument, so the template is copied into a writable, NUL-terminated
  // buffer.
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  if (!mkdtemp(buf.data())) throw std::runtime_error("mkdtemp failed");
  path_ = buf.data();
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code overload keeps the destructor from throwing when removal fails.
  std::filesystem::remove_all(path_, ec);
}

void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  // An unreadable file gives an empty string.
  ss << in.rdbuf();
  return ss.str();
}

bool pathExists(const std::string& path) {
  struct stat st;
  // lstat does not follow links, so a dangling symbolic link counts as present.
  return lstat(path.c_str(), &st) == 0;
}

std::vector<std::string> listDir(const std::string& path) {
  std::vector<std::string> names;
  std::error_code ec;
  // A missing folder gives an empty list because the error_code overload does not throw. Entries
  // come back in no set order.
  for (const auto& entry : std::filesystem::directory_iterator(path, ec))
    names.push_back(entry.path().filename().string());
  return names;
}

std::string sharedDataDir() {
  std::error_code ec;
  // A checkout elsewhere (a worktree) names the folder in the environment.
  const char* named = std::getenv("ORVANE_SHARED_DATA");
  // When the variable is set, it alone decides: a path that is not a folder gives "" without
  // trying the built-in folder.
  if (named != nullptr && *named != '\0') return std::filesystem::is_directory(named, ec) ? named : "";
#ifdef SHARED_DATA_DIR
  if (std::filesystem::is_directory(SHARED_DATA_DIR, ec)) return SHARED_DATA_DIR;
#endif
  return "";
}

int countOf(const std::string& text, const std::string& part) {
  int n = 0;
  // Each search restarts one character past the last match, so "aa" is found twice in "aaa".
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

std::string sampleSetDir(const std::string& name) {
  const std::string data = sharedDataDir();
  if (data.empty()) return "";
  const std::string dir = data + "/" + name;
  // Only the suffix is checked, in two exact forms: "x.jpg" and "x.JPG" count, "x.Jpg" does not,
  // and the name must be longer than the four suffix characters.
  for (const auto& file : listDir(dir))
    if (file.size() > 4 && (file.compare(file.size() - 4, 4, ".jpg") == 0 || file.compare(file.size() - 4, 4, ".JPG") == 0))
      return dir;
  return "";
}

}  // namespace testsupport
