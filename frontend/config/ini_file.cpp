/*
 * Parses, queries, edits and prints INI text, held as an ordered list of sections where each
 * section is an ordered list of key/value entries, and replaces a file on disk through a temporary
 * copy. parse and load build an IniFile. get and set find their section through findSection and
 * compare names with the case-insensitive equalsNoCase. toText prints the list back in stored
 * order. writeFileReplacing is independent of the class: it writes any text, and throwFileError
 * turns each failing system call into an AppError.
 */
#include "frontend/config/ini_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "frontend/util/app_error.h"
#include "frontend/util/file_checker.h"

namespace {

bool isBlank(char ch) { return ch == ' ' || ch == '\t'; }

// Removes only spaces and tabs from both ends, so CR, LF and other whitespace stay; an all-blank
// string gives an empty one.
std::string trimBlanks(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && isBlank(s[b])) ++b;
  while (e > b && isBlank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

// Case folding covers ASCII A-Z only: every other byte, non-ASCII ones included, must match
// exactly.
bool equalsNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

}  // namespace

IniFile IniFile::parse(const std::string& text) {
  IniFile ini;
  Section* current = nullptr;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string::npos) end = text.size();
    std::string line = trimBlanks(text.substr(pos, end - pos));
    // Stepping one character past the break makes a CR LF pair yield an extra empty line between
    // CR and LF, which the empty-line check below drops.
    pos = end + 1;
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      size_t close = line.find(']');
      // Without a closing ']' the name is the rest of the line, so "[Raw" names section "Raw"; any
      // text after ']' is ignored.
      std::string name = trimBlanks(line.substr(1, close == std::string::npos ? std::string::npos : close - 1));
      ini.sections_.push_back(Section{name, {}});
      // The pointer is taken again after every header because push_back may move the vector's
      // elements.
      current = &ini.sections_.back();
      continue;
    }
    size_t eq = line.find('=');
    // Key lines before the first header and lines without '=' are dropped. A key may be empty, as
    // in "=x", and duplicate keys are all kept, with get returning the first.
    if (!current || eq == std::string::npos) continue;
    current->entries.push_back(Entry{trimBlanks(line.substr(0, eq)), trimBlanks(line.substr(eq + 1))});
  }
  return ini;
}

std::optional<IniFile> IniFile::load(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  // Failing to open or a read error gives nullopt, while an empty file parses to an empty IniFile.
  if (in.bad()) return std::nullopt;
  return parse(text.str());
}

const IniFile::Section* IniFile::findSection(const std::string& name) const {
  std::string wanted = trimBlanks(name);
  for (const Section& s : sections_)
    if (equalsNoCase(s.name, wanted)) return &s;
  return nullptr;
}

IniFile::Section* IniFile::findSection(const std::string& name) {
  // Reuses the const lookup and casts const away from its result, so both overloads share one
  // search.
  return const_cast<Section*>(static_cast<const IniFile*>(this)->findSection(name));
}

std::optional<std::string> IniFile::get(const std::string& section, const std::string& key) const {
  const Section* s = findSection(section);
  if (!s) return std::nullopt;
  std::string wanted = trimBlanks(key);
  for (const Entry& e : s->entries)
    if (equalsNoCase(e.key, wanted)) return e.value;
  return std::nullopt;
}

void IniFile::set(const std::string& section, const std::string& key, const std::string& value) {
  Section* s = findSection(section);
  if (!s) {
    // A new section goes after all existing ones, so sections appear in the order they are first
    // set.
    sections_.push_back(Section{section, {}});
    s = &sections_.back();
  }
  for (Entry& e : s->entries)
    if (equalsNoCase(e.key, key)) {
      e.value = value;
      return;
    }
  s->entries.push_back(Entry{key, value});
}

std::string IniFile::toText() const {
  std::string out;
  for (size_t i = 0; i < sections_.size(); ++i) {
    // The separator goes before every section except the first, giving one blank line between
    // sections and none at the end.
    if (i > 0) out += "\n";
    out += "[" + sections_[i].name + "]\n";
    for (const Entry& e : sections_[i].entries) out += e.key + "=" + e.value + "\n";
  }
  return out;
}

namespace {

[[noreturn]] void throwFileError(int err, const std::string& path) {
  // ENOENT and ENOTDIR become PathNotFound, EACCES, EPERM and EROFS become PermissionDenied, and
  // anything else becomes PathFileAccess; the message also keeps the system text for err.
  AppErrorCode number = err == ENOENT || err == ENOTDIR ? AppErrorCode::PathNotFound
               : err == EACCES || err == EPERM || err == EROFS ? AppErrorCode::PermissionDenied
                                                               : AppErrorCode::PathFileAccess;
  throw AppError(number, errorDescription(number) + " (" + path + ": " + std::strerror(err) + ")");
}

bool writeAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    // write may store fewer bytes than asked, so the loop resumes from done until the whole text
    // is out.
    ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // A zero-byte write counts as failure, so the loop cannot spin forever.
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

void writeFileReplacing(const std::string& path, const std::string& text) {
  std::string folder = FileChecker::pathName(path);
  // When pathName yields nothing, the current folder is used, or "/" for a path starting with '/'.
  // The temporary file must share path's folder so the final rename stays within one file system.
  if (folder.empty()) folder = path.size() > 0 && path[0] == '/' ? "/" : ".";
  std::string tempName = joinPath(folder, ".orvane-save.XXXXXX");
  // mkstemp replaces the six X characters of tempName in place and creates and opens the new file
  // exclusively.
  int fd = mkstemp(tempName.data());
  if (fd < 0) throwFileError(errno, path);
  // New files get the usual permissions (mkstemp makes them private).
  mode_t mask = umask(0);
  umask(mask);
  mode_t mode = 0666 & ~mask;
  struct stat old;
  // An existing file keeps its own permission bits, including setuid, setgid and sticky through
  // the 07777 mask.
  if (stat(path.c_str(), &old) == 0) mode = old.st_mode & 07777;
  fchmod(fd, mode);
  bool ok = writeAll(fd, text) && fsync(fd) == 0;
  // errno is saved here because close could overwrite it.
  int err = errno;
  // A failing close also counts as a failed write, but its errno is kept only when nothing earlier
  // had failed.
  if (close(fd) != 0 && ok) {
    ok = false;
    err = errno;
  }
  // rename replaces path in one step, so readers see either the old file or the complete new one.
  if (ok && rename(tempName.c_str(), path.c_str()) != 0) {
    ok = false;
    err = errno;
  }
  if (!ok) {
    // The temporary file is removed on any failure before the error is thrown, and path itself is
    // not touched before the rename.
    unlink(tempName.c_str());
    throwFileError(err, path);
  }
}
