/*
 * Finds and deletes the files the engine leaves in its per-user temporary folder for given input
 * images. clearCache gets the folder from getTempDirectory, then calls removeFilesOf once per
 * image. removeFilesOf passes each entry name to isEngineFileOf, which rebuilds the image's cache
 * prefix (dotted name plus path digest) and intermediate pattern (base name plus checksum). The
 * rest of the name is parsed with readNumber. Only entries that lstat reports as regular files are
 * unlinked.
 */
#include "frontend/process/engine_files.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <cstring>

#include "frontend/model/orvane_config.h"
#include "frontend/util/file_checker.h"
#include "frontend/util/gui_services.h"

namespace {

bool startsWith(const std::string& text, size_t at, const std::string& piece) {
  // The size check keeps compare from throwing when at is past the end; a tail shorter than piece
  // simply fails to match.
  return text.size() >= at && text.compare(at, piece.size(), piece) == 0;
}

bool endsWith(const std::string& text, const std::string& piece) {
  return text.size() >= piece.size() &&
         text.compare(text.size() - piece.size(), piece.size(), piece) == 0;
}

bool isDigit(char ch) { return ch >= '0' && ch <= '9'; }
bool isLetter(char ch) { return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z'); }

// An optional '-' and at least minDigits digits from pos; pos moves past them.
bool readNumber(const std::string& text, size_t& pos, size_t minDigits) {
  size_t at = pos;
  // pos moves only on success: "-12_" with minDigits 2 moves pos from 0 to 3, while "-1" returns
  // false and leaves pos unchanged.
  if (at < text.size() && text[at] == '-') ++at;
  size_t digits = 0;
  while (at < text.size() && isDigit(text[at])) ++at, ++digits;
  if (digits < minDigits) return false;
  pos = at;
  return true;
}

// A file name with its last '.' turned into '_' (the cache names' form).
std::string nameWithDotAsUnderscore(const std::string& name) {
  std::string result = name;
  size_t dot = result.rfind('.');
  // Only the last dot changes, so "a.b.tif" becomes "a.b_tif".
  if (dot != std::string::npos) result[dot] = '_';
  return result;
}

// <prefix><scale>_<exposure>_cache.tif
bool isCacheName(const std::string& entry, const std::string& prefix) {
  const std::string suffix = "_cache.tif";
  if (!startsWith(entry, 0, prefix) || !endsWith(entry, suffix)) return false;
  size_t pos = prefix.size();
  // Between prefix and suffix the name needs a number, '_' and a number that ends exactly where
  // "_cache.tif" starts; with prefix "p_", "p_2_-1_cache.tif" matches.
  if (!readNumber(entry, pos, 1) || pos >= entry.size() || entry[pos] != '_') return false;
  ++pos;
  return readNumber(entry, pos, 1) && pos == entry.size() - suffix.size();
}

// <base><number>_<tag>_<checksum>[_<position>].tif; the position among the
// run's inputs tells apart inputs that share base name and checksum.
bool isIntermediateName(const std::string& entry, const std::string& base, const std::string& checksum) {
  const std::string suffix = ".tif";
  if (base.empty() || !startsWith(entry, 0, base) || !endsWith(entry, suffix)) return false;
  size_t pos = base.size();
  // At least two digits are needed, so for base "img" the name "img1_..." fails while "img01_..."
  // goes on.
  if (!readNumber(entry, pos, 2) || pos >= entry.size() || entry[pos] != '_') return false;
  ++pos;
  size_t tagStart = pos;
  while (pos < entry.size() && isLetter(entry[pos])) ++pos;
  // For checksum 12, the name "..._123.tif" leaves pos on the digit 3, which fails the '_' test
  // below, so a longer checksum never matches.
  if (pos == tagStart || !startsWith(entry, pos, "_" + checksum)) return false;
  pos += checksum.size() + 1;
  const size_t end = entry.size() - suffix.size();
  if (pos == end) return true;
  if (entry[pos] != '_') return false;
  ++pos;
  // A '_' followed directly by ".tif", with no position digits, is rejected.
  if (pos == end) return false;
  while (pos < end && isDigit(entry[pos])) ++pos;
  return pos == end;
}

// Deletes the engine files of one image; the number deleted, or -1 when the
// folder cannot be read.
int removeFilesOf(const std::string& dir, const std::string& imagePath) {
  DIR* folder = ::opendir(dir.c_str());
  if (folder == nullptr) return -1;
  int removed = 0;
  while (dirent* e = ::readdir(folder)) {
    const std::string entry = e->d_name;
    if (!isEngineFileOf(entry, imagePath)) continue;
    const std::string path = dir + entry;
    struct stat info {};
    // lstat does not follow links, so symbolic links and folders are skipped even when their names
    // match.
    if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    if (::unlink(path.c_str()) == 0) ++removed;
  }
  ::closedir(folder);
  return removed;
}

}  // namespace

std::string getTempDirectory() {
  const char* base = std::getenv("TMPDIR");
  // An unset or empty TMPDIR falls back to /tmp.
  std::string dir = (base != nullptr && *base != '\0') ? base : "/tmp";
  if (dir.back() != '/') dir += '/';
  const uid_t uid = ::geteuid();
  dir += "orvane-" + std::to_string(uid);
  // EEXIST is accepted because an existing path is checked by lstat below.
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
    debugLog("getTempDirectory: cannot create " + dir + ": " + std::strerror(errno));
    return "";
  }
  struct stat info {};
  // lstat describes a link itself, so a symbolic link at this path is refused rather than
  // followed.
  if (::lstat(dir.c_str(), &info) != 0 || S_ISLNK(info.st_mode) || !S_ISDIR(info.st_mode) ||
      info.st_uid != uid) {
    debugLog("getTempDirectory: refusing to use " + dir + ": not a private folder of this user");
    return "";
  }
  return dir + '/';
}

int engineNameChecksum(const std::string& imagePath) {
  // Path "ab" gives 2 + 97 + 98 = 197; bytes above 127 count as negative through signed char.
  int sum = static_cast<int>(imagePath.size());
  for (char c : imagePath) sum += static_cast<signed char>(c);
  return sum;
}

std::string enginePathDigest(const std::string& imagePath) {
  // Each byte is XORed in and then multiplied by the FNV prime, with unsigned wrap modulo 2^64.
  uint64_t hash = 0xcbf29ce484222325ULL;  // FNV-1a, 64 bits, as the engine
  for (char c : imagePath) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3ULL;
  }
  char text[17];
  // Zero-padded to 16 lowercase hex digits, which fill the 17-byte buffer together with the
  // terminator.
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
  return text;
}

bool isEngineFileOf(const std::string& entryName, const std::string& imagePath) {
  const std::string name = FileChecker::shortName(imagePath);
  // An empty short name matches no entry.
  if (name.empty()) return false;
  const std::string checksum = std::to_string(engineNameChecksum(imagePath));
  return isCacheName(entryName, nameWithDotAsUnderscore(name) + "_" + enginePathDigest(imagePath) + "_") ||
         isIntermediateName(entryName, FileChecker::removeExtension(name), checksum);
}

int clearCache(const std::string& key, const std::vector<ImageFile>& images) {
  const std::string dir = getTempDirectory();
  if (dir.empty()) {
    // With an unusable folder nothing is deleted and 0 is returned.
    debugLog("clearCache error: 76: Path not found");
    return 0;
  }
  std::vector<std::string> paths;
  if (!key.empty())
    paths.push_back(key);
  else
    for (const ImageFile& f : images) paths.push_back(f.filename);

  int total = 0;
  for (const std::string& path : paths) {
    debugLog("Removing the engine files of " + path + " from " + dir);
    const int removed = removeFilesOf(dir, path);
    if (removed < 0) {
      debugLog("clearCache error: 76: Path not found");
      // An unreadable folder stops the loop and returns the count deleted so far.
      return total;
    }
    // An image without files is no reason to keep the others' files.
    if (removed == 0) debugLog("clearCache error: 53: File not found");
    total += removed;
  }
  return total;
}
