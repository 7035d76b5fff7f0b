// Name surgery on paths: extension, base name.
#include "engine/base/path_utils.h"

std::string cutExtension(const std::string& path) {
  size_t dot = path.rfind('.');
  return dot == std::string::npos ? path : path.substr(0, dot);
}

std::string dotToUnderscore(const std::string& path) {
  std::string result = path;
  size_t dot = result.rfind('.');
  if (dot != std::string::npos) result[dot] = '_';
  return result;
}

// Only '/' separates folders: a backslash is an ordinary file name
// character here ("Photos\Trip" is one folder). The temporary and cache
// names are built from this, so what it returns never holds a separator.
std::string baseName(const std::string& path) {
  const size_t cut = path.rfind('/');
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::string baseNameNoExt(const std::string& path) { return cutExtension(baseName(path)); }
