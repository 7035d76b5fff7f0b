// The engine's private temporary folder and the names of its temporary
// and cache files.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "engine/base/fatal_error.h"
#include "engine/base/path_utils.h"
#include "engine/base/run_folder.h"
#include "engine/base/temp_files.h"

namespace {

// printf's "%.2d": at least two digits, so 3 gives "03" and -5 gives "-05".
std::string twoDigits(int number) {
  char text[16];
  std::snprintf(text, sizeof text, "%.2d", number);
  return text;
}

}  // namespace

namespace {

// The folder checked last and the TMPDIR it was made from: a run names
// hundreds of files, and a private folder, once checked, stays ours
// (nobody else can replace it).
struct CheckedFolder {
  std::mutex mutex;
  std::string base;
  std::string dir;
};

CheckedFolder& checkedFolder() {
  static CheckedFolder folder;
  return folder;
}

// Makes and checks the folder; ends the run when it cannot be used.
std::string makePrivateFolder(const std::string& base) {
  std::string dir = base;
  if (dir.back() != '/') dir += '/';
  const uid_t uid = geteuid();
  dir += "orvane-" + std::to_string(uid);

  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
    fatalError("Cannot create the temporary folder " + dir + ": " + std::strerror(errno));
  struct stat info {};
  if (lstat(dir.c_str(), &info) != 0)
    fatalError("Cannot use the temporary folder " + dir + ": " + std::strerror(errno));
  if (S_ISLNK(info.st_mode))
    fatalError("Refusing to use the temporary folder " + dir + ": it is a symbolic link");
  if (!S_ISDIR(info.st_mode))
    fatalError("Refusing to use the temporary folder " + dir + ": it is not a directory");
  if (info.st_uid != uid)
    fatalError("Refusing to use the temporary folder " + dir + ": it belongs to another user");
  if ((info.st_mode & 077) != 0 && chmod(dir.c_str(), 0700) != 0)
    fatalError("Cannot make the temporary folder " + dir + " private: " + std::strerror(errno));
  return dir + '/';
}

}  // namespace

// $TMPDIR (else /tmp) + "orvane-<uid>/", private to the user. Predictable
// file names in a folder other users can write to would let them plant
// links that the engine writes through or deletes, so the folder must be
// a real directory of our own; anything else ends the run.
std::string getTempDir() {
  const char* tmpdir = std::getenv("TMPDIR");
  const std::string base = (tmpdir != nullptr && *tmpdir != '\0') ? tmpdir : "/tmp";
  CheckedFolder& checked = checkedFolder();
  {
    std::lock_guard<std::mutex> lock(checked.mutex);
    if (!checked.dir.empty() && checked.base == base) return checked.dir;
  }
  // Checked without the lock: a fatal error must not leave it held.
  const std::string dir = makePrivateFolder(base);
  std::lock_guard<std::mutex> lock(checked.mutex);
  checked.base = base;
  checked.dir = dir;
  return dir;
}

int nameChecksum(const std::string& path) {
  int sum = static_cast<int>(path.size());
  for (char c : path) sum += static_cast<signed char>(c);
  return sum;
}

namespace {

struct RunInputs {
  std::mutex mutex;
  std::vector<std::string> names;
};

RunInputs& runInputs() {
  static RunInputs inputs;
  return inputs;
}

// Position (1-based) of path among the run's inputs; 0 for other names.
int inputPosition(const std::string& path) {
  RunInputs& inputs = runInputs();
  std::lock_guard<std::mutex> lock(inputs.mutex);
  for (size_t k = 0; k < inputs.names.size(); ++k)
    if (inputs.names[k] == path) return static_cast<int>(k) + 1;
  return 0;
}

}  // namespace

void setRunInputs(const std::vector<std::string>& names) {
  RunInputs& inputs = runInputs();
  std::lock_guard<std::mutex> lock(inputs.mutex);
  inputs.names = names;
}

// "%s%s%.2d_%s_%d.tif": the run's work folder, base name without extension, number,
// tag, checksum of the whole path. Inputs of the run also carry their
// position ("_%d" before ".tif"): "12/IMG.jpg" and "21/IMG.jpg" share
// base name and checksum, and must not share their files.
std::string makeTempName(const std::string& path, const std::string& tag, int number) {
  std::string name = getRunDir() + baseNameNoExt(path) + twoDigits(number) + "_" + tag + "_" +
                     std::to_string(nameChecksum(path));
  const int position = inputPosition(path);
  if (position > 0) name += '_' + std::to_string(position);
  return name + ".tif";
}

std::string pathDigest(const std::string& path) {
  uint64_t hash = 0xcbf29ce484222325ULL;  // FNV-1a, 64 bits
  for (char c : path) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3ULL;
  }
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
  return text;
}

// "%s%s_%s_%d_%d_cache.tif": folder, base name with its last '.' turned
// into '_', digest of the whole path, scale and exposure in ten-thousandths
// (truncated). Same-named photos of two folders never share a cache file.
std::string makeCacheName(const std::string& path, float scale, float exposure) {
  return getTempDir() + dotToUnderscore(baseName(path)) + "_" +
         pathDigest(path) + "_" + std::to_string(static_cast<int>(scale * 10000)) +
         "_" + std::to_string(static_cast<int>(exposure * 10000)) + "_cache.tif";
}

namespace {

bool startsWithAt(const std::string& text, size_t at, const std::string& piece) {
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
  if (at < text.size() && text[at] == '-') ++at;
  size_t digits = 0;
  while (at < text.size() && isDigit(text[at])) ++at, ++digits;
  if (digits < minDigits) return false;
  pos = at;
  return true;
}

// <prefix><scale>_<exposure>_cache.tif
bool isCacheName(const std::string& entry, const std::string& prefix) {
  const std::string suffix = "_cache.tif";
  if (!startsWithAt(entry, 0, prefix) || !endsWith(entry, suffix)) return false;
  size_t pos = prefix.size();
  if (!readNumber(entry, pos, 1) || pos >= entry.size() || entry[pos] != '_') return false;
  ++pos;
  return readNumber(entry, pos, 1) && pos == entry.size() - suffix.size();
}

// <base><number>_<tag>_<checksum>[_<position>].tif
bool isIntermediateName(const std::string& entry, const std::string& base,
                        const std::string& checksum) {
  const std::string suffix = ".tif";
  if (base.empty() || !startsWithAt(entry, 0, base) || !endsWith(entry, suffix)) return false;
  size_t pos = base.size();
  if (!readNumber(entry, pos, 2) || pos >= entry.size() || entry[pos] != '_') return false;
  ++pos;
  const size_t tagStart = pos;
  while (pos < entry.size() && isLetter(entry[pos])) ++pos;
  if (pos == tagStart || !startsWithAt(entry, pos, "_" + checksum)) return false;
  pos += checksum.size() + 1;
  const size_t end = entry.size() - suffix.size();
  if (pos == end) return true;
  if (entry[pos] != '_') return false;
  ++pos;
  if (pos == end) return false;
  while (pos < end && isDigit(entry[pos])) ++pos;
  return pos == end;
}

}  // namespace

bool isTempFileOf(const std::string& entryName, const std::string& path) {
  const std::string name = baseName(path);
  if (name.empty()) return false;
  return isCacheName(entryName, dotToUnderscore(name) + "_" + pathDigest(path) + "_") ||
         isIntermediateName(entryName, cutExtension(name), std::to_string(nameChecksum(path)));
}
