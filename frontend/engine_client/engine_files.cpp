/*
 * Provides a per-user temporary folder and the engine-run removal of cached engine files.
 * clearCache starts the engine with --clear-cache on the key or on every image's name. It splits
 * the engine's output into human text and machine lines, and counts removed files from the
 * "cleared" lines, taken in path order.
 */
#include "frontend/engine_client/engine_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "frontend/config/orvane_config.h"
#include "frontend/engine_client/engine_output.h"
#include "frontend/engine_client/job_runner.h"
#include "frontend/engine_client/process_runner.h"
#include "frontend/util/gui_services.h"
#include "frontend/util/program_paths.h"

std::string getTempDirectory() {
  const char* base = std::getenv("TMPDIR");
  std::string dir = (base != nullptr && *base != '\0') ? base : "/tmp";
  // dir is never empty here, so back() is valid; the slash keeps "/tmp" and "orvane-1000" apart.
  if (dir.back() != '/') dir += '/';
  const uid_t uid = ::geteuid();
  dir += "orvane-" + std::to_string(uid);
  // An existing path passes on to the check below; any other mkdir failure gives an empty result.
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
    debugLog("getTempDirectory: cannot create " + dir + ": " + std::strerror(errno));
    return "";
  }
  struct stat info {};
  // lstat does not follow links, so a link, or a folder of another user at this name, is refused.
  if (::lstat(dir.c_str(), &info) != 0 || S_ISLNK(info.st_mode) || !S_ISDIR(info.st_mode) ||
      info.st_uid != uid) {
    debugLog("getTempDirectory: refusing to use " + dir + ": not a private folder of this user");
    return "";
  }
  return dir + '/';
}

int clearCache(const std::string& key, const std::vector<ImageFile>& images, const std::string& enginePath) {
  std::vector<std::string> paths;
  if (!key.empty())
    paths.push_back(key);
  else
    for (const ImageFile& f : images) paths.push_back(f.filename);
  if (paths.empty()) return 0;

  std::vector<std::string> argv = {enginePath.empty() ? getOrvaneLocation() : enginePath, "--clear-cache"};
  argv.insert(argv.end(), paths.begin(), paths.end());
  std::string folder;
  std::vector<int> removed;  // per image, in order
  std::string human;
  EngineOutputSplitter splitter;
  splitter.onMachineLine = [&](const std::string& word, const std::string& value) {
    if (word == "folder") folder = value;
    if (word == "cleared") removed.push_back(std::atoi(value.c_str()));
  };
  ProcessRunner runner;
  runner.priority = ProcessPriority::Normal;
  runner.addListener([&](const std::string& piece) { human += splitter.split(piece); });
  // A clean-up runs unasked (a removed row, program exit): an engine that
  // cannot start is logged, never shown in a message box.
  MessageBoxHandler previous = setMessageBoxHandler(
      [](const std::string& text, const std::string&, MsgBoxIcon) { debugLog("clearCache: " + text); });
  // The previous handler returns right after execute, so only this run's start failure is logged.
  const int32_t rc = runner.execute(argv);
  setMessageBoxHandler(previous);
  human += splitter.finish();

  int total = 0;
  for (size_t k = 0; k < paths.size(); ++k) {
    if (rc != 0 || k >= removed.size()) {
      if (rc != 0 && !human.empty()) debugLog("clearCache: " + fatalLineOf(human));
      debugLog("clearCache error: 76: Path not found");
      return total;
    }
    debugLog("Removing the engine files of " + paths[k] + " from " + folder);
    // An image without files is no reason to keep the others' files.
    if (removed[k] == 0) debugLog("clearCache error: 53: File not found");
    total += removed[k];
  }
  return total;
}
