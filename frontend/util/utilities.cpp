/*
 * Text and collection helpers, the user's configuration folder, and a launcher that hands a target
 * to the desktop opener in a detached process. getAppDataFolder and openFileOrLocation report
 * failures through showMessageBox or debugLog. openFileOrLocation reads the file-local opener
 * override on every call.
 */
#include "frontend/util/utilities.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "frontend/util/file_checker.h"
#include "frontend/util/gui_services.h"
#include "frontend/util/program_paths.h"

std::string quoteString(const std::string& text) { return "\"" + text + "\""; }

std::string trimAtNull(const std::string& text) {
  size_t nul = text.find('\0');
  return nul == std::string::npos ? text : text.substr(0, nul);
}

std::vector<std::string> splitToCollection(const std::string& text, const std::string& delimiter) {
  std::vector<std::string> pieces;
  // An empty delimiter would match at every position, so the whole text becomes one piece.
  if (delimiter.empty()) return {text};
  size_t start = 0;
  for (;;) {
    size_t end = text.find(delimiter, start);
    if (end == std::string::npos) break;
    pieces.push_back(text.substr(start, end - start));
    // The search resumes after the delimiter: "a,,b" with "," finds it at 1 and 2, giving "a", "",
    // and then "b" from the tail.
    start = end + delimiter.size();
  }
  pieces.push_back(text.substr(start));
  return pieces;
}

double bytesToNumber(const std::string& bytes, int order) {
  if (order != 0 && order != 1) return 0;
  double result = 0;
  for (size_t i = 0; i < bytes.size(); ++i) {
    // With bytes 01 02, order 1 reads the last byte first and gives 2*256+1 = 513, while order 0
    // gives 1*256+2 = 258.
    size_t index = order == 1 ? bytes.size() - 1 - i : i;  // most significant first
    result = result * 256 + static_cast<unsigned char>(bytes[index]);
  }
  return result;
}

std::vector<std::string> splitFileNames(const std::string& text) {
  if (text.find('\0') == std::string::npos) return {text};
  std::vector<std::string> pieces = splitToCollection(text, std::string(1, '\0'));
  std::string folder = addTrailingSlash(pieces[0]);
  std::vector<std::string> files;
  for (size_t i = 1; i < pieces.size(); ++i)
    if (!pieces[i].empty()) files.push_back(folder + pieces[i]);
  return files;
}

namespace {

// Creates folder and its missing parents; true when it exists afterwards.
bool makeFolders(const std::string& folder) {
  struct stat st;
  // An existing path that is not a folder counts as failure.
  if (stat(folder.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  std::string parent = FileChecker::pathName(folder);
  if (!parent.empty() && parent != folder) makeFolders(parent);
  // EEXIST is accepted because the folder may appear between stat and mkdir; the final stat
  // decides.
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
  return stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string homeFolder() {
  const char* home = std::getenv("HOME");
  // Only an absolute $HOME is used; otherwise the code falls back to the password entry of the
  // real user ID.
  if (home && home[0] == '/') return home;
  struct passwd* pw = getpwuid(getuid());
  if (pw && pw->pw_dir && pw->pw_dir[0] == '/') return pw->pw_dir;
  return "";
}

std::string& openerOverride() {
  static std::string opener;
  return opener;
}

}  // namespace

std::string getAppDataFolder() {
  std::string folder;
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg && xdg[0] == '/') {
    folder = xdg;
  } else {
    std::string home = homeFolder();
    if (home.empty()) {
      debugLog("getAppDataFolder error: cannot determine the home folder");
      return "";
    }
    folder = joinPath(home, ".config");
  }
  if (folder.size() > 1) folder = removeTrailingSlash(folder);
  if (!makeFolders(folder)) {
    showMessageBox("Application Data folder doesn't exist: " + folder + "\r\n" + "\r\n" +
                       "Please create this directory",
                   APP_TITLE, MsgBoxIcon::Information);
    return "";
  }
  return folder;
}

void setOpenerProgram(const std::string& path) { openerOverride() = path; }

int openFileOrLocation(const std::string& target, const std::string& parameters) {
  std::string what = target.empty() ? PRODUCT_WEB_ADDRESS : target;
  debugLog("Executing: " + what + " with params: " + parameters + ".");
  // An override is also looked up through findInPath, so a name containing '/' must name an
  // executable file.
  std::string opener = openerOverride().empty() ? findInPath("xdg-open") : findInPath(openerOverride());
  if (opener.empty()) {
    showMessageBox(std::string("Cannot open file or location") + "\r\n" + "The program xdg-open was not found.",
                   "OpenFileOrLocation Error # 2", MsgBoxIcon::Error);
    return 2;
  }
  // A relative name that begins with '-' must not read as an option.
  if (what[0] == '-') what = "./" + what;

  // The opener runs detached: a child starts it and exits at once, so it is
  // never waited for and never left a zombie. A close-on-exec pipe reports
  // whether the exec succeeded.
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return 0;
  std::vector<char*> argv = {const_cast<char*>(opener.c_str()), const_cast<char*>(what.c_str()), nullptr};
  pid_t child = fork();
  if (child < 0) {
    int err = errno;
    close(report[0]);
    close(report[1]);
    showMessageBox(std::string("Cannot open file or location") + "\r\n" + std::strerror(err),
                   "OpenFileOrLocation Error # " + std::to_string(err), MsgBoxIcon::Error);
    return 0;
  }
  if (child == 0) {
    close(report[0]);
    // The new session separates the opener from the front end's terminal and process group.
    setsid();
    pid_t grandchild = fork();
    if (grandchild == 0) {
      execv(argv[0], argv.data());
      int err = errno;
      // On a failed exec the errno goes into the pipe. On success the close-on-exec end closes,
      // and the parent reads end-of-file.
      ssize_t ignored = write(report[1], &err, sizeof err);
      (void)ignored;
      _exit(127);
    }
    // The child's exit status tells the parent whether the second fork worked: 0 if yes, 1 if not.
    _exit(grandchild < 0 ? 1 : 0);
  }
  close(report[1]);
  int status = 0;
  // Waits only for the short-lived child, retrying when a signal interrupts.
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  int execError = 0;
  ssize_t n;
  // read returns once every write end is closed: 0 after a successful exec, or the errno's bytes.
  while ((n = read(report[0], &execError, sizeof execError)) < 0 && errno == EINTR) {
  }
  close(report[0]);
  if (n > 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    // ECHILD stands for a failed second fork or an abnormal exit of the child.
    int err = n > 0 ? execError : ECHILD;
    showMessageBox(std::string("Cannot open file or location") + "\r\n" + std::strerror(err),
                   "OpenFileOrLocation Error # " + std::to_string(err), MsgBoxIcon::Error);
    return 0;
  }
  // 42 lies above 32, the range the callers read as success.
  return 42;
}
