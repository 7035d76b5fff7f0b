/*
 * Existence checks use stat and, for names with wildcard characters, glob; the other helpers cut
 * paths at the last '/' or '.' with plain string searches and touch no file system.
 */
#include "frontend/util/file_checker.h"

#include <glob.h>
#include <sys/stat.h>

bool FileChecker::fileExists(const std::string& sSource) {
  // A name of one character, such as "/", keeps its slash; only longer names lose one trailing
  // '/'.
  std::string name = sSource.size() > 1 ? removeTrailingSlash(sSource) : sSource;
  if (name.empty()) return false;
  // The name itself first: "[2024] trip" is a folder name, not only a pattern.
  struct stat st;
  // lstat after stat also counts a symbolic link whose target is missing as existing.
  if (stat(name.c_str(), &st) == 0 || lstat(name.c_str(), &st) == 0) return true;
  if (name.find_first_of("*?[") == std::string::npos) return false;
  // A backslash is part of the name, not an escape.
  glob_t matches{};
  int rc = glob(name.c_str(), GLOB_NOSORT | GLOB_NOESCAPE, nullptr, &matches);
  // Only success with at least one path counts; no match and glob errors both give false.
  bool found = rc == 0 && matches.gl_pathc > 0;
  globfree(&matches);
  return found;
}

std::string FileChecker::pathName(const std::string& LongName) {
  size_t slash = LongName.rfind('/');
  return slash == std::string::npos ? std::string() : LongName.substr(0, slash);
}

std::string FileChecker::shortName(const std::string& LongName) {
  size_t slash = LongName.rfind('/');
  return slash == std::string::npos ? LongName : LongName.substr(slash + 1);
}

std::string FileChecker::removeLastPathComponent(const std::string& filename) {
  std::string name = removeTrailingSlash(filename);
  size_t slash = name.rfind('/');
  // Without a '/' after trimming, the original text comes back with its trailing slash: "b/" stays
  // "b/".
  return slash == std::string::npos ? filename : name.substr(0, slash);
}

std::string FileChecker::removeExtension(const std::string& filename) {
  size_t dot = filename.rfind('.');
  return dot == std::string::npos ? filename : filename.substr(0, dot);
}

std::string FileChecker::getExtension(const std::string& filename) {
  size_t dot = filename.rfind('.');
  return dot == std::string::npos ? std::string() : filename.substr(dot + 1);
}

size_t fileNameExtensionDot(const std::string& path) {
  size_t dot = path.rfind('.');
  size_t slash = path.rfind('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return std::string::npos;
  return dot;
}

std::string removeFileNameExtension(const std::string& path) {
  // With npos as the length, substr returns the whole path unchanged.
  return path.substr(0, fileNameExtensionDot(path));
}

std::string addTrailingSlash(const std::string& path) {
  return !path.empty() && path.back() == '/' ? path : path + "/";
}

std::string removeTrailingSlash(const std::string& path) {
  return !path.empty() && path.back() == '/' ? path.substr(0, path.size() - 1) : path;
}

std::string joinPath(const std::string& folder, const std::string& name) {
  // An empty folder yields name alone, so no leading '/' turns it into an absolute path.
  if (folder.empty() || folder.back() == '/') return folder + name;
  return folder + "/" + name;
}
