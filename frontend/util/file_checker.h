// Path and file-name helpers. '/' is the path separator; a backslash is an
// ordinary character of a Linux file name.
#pragma once

#include <string>

class FileChecker {
 public:
  // True when a file or folder of that name exists (one trailing '/' is
  // ignored). Wildcards * ? [ ] are honoured: true when anything matches.
  static bool fileExists(const std::string& sSource);
  // Everything before the last '/' ("/a/b.tif" -> "/a", "/b.tif" -> "",
  // "b.tif" -> "").
  static std::string pathName(const std::string& LongName);
  // Everything after the last '/', or the whole text without one.
  static std::string shortName(const std::string& LongName);
  // Ignoring one trailing '/', the text before the last '/'; unchanged
  // when there is none ("/a/b/" -> "/a").
  static std::string removeLastPathComponent(const std::string& filename);
  // Everything before the last '.' of the whole text (a '.' in a folder
  // name counts too); unchanged without a '.'.
  static std::string removeExtension(const std::string& filename);
  // Everything after the last '.'; empty without one.
  static std::string getExtension(const std::string& filename);
};

// Position of the '.' that begins the extension of the file name (the
// part after the last '/'), or npos when the file name has none: a '.' in
// a folder name is no extension ("/a.b/c" -> npos, "/a.b/c.tif" -> 6).
size_t fileNameExtensionDot(const std::string& path);
// The path without the extension of its file name ("/x.y/IMG_1" stays whole).
std::string removeFileNameExtension(const std::string& path);

// Appends '/' unless the text already ends with one.
std::string addTrailingSlash(const std::string& path);
// Removes one trailing '/'.
std::string removeTrailingSlash(const std::string& path);
// folder + '/' + name, the '/' only when folder does not end with one.
std::string joinPath(const std::string& folder, const std::string& name);
