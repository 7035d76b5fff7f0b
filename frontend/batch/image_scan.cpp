/*
 * Turns command-line arguments into a list of absolute image paths with no duplicates, and sets
 * aside earlier results found in folders. A file argument is taken whatever its extension. A
 * folder gives its visible regular files that have a known image extension, in sorted path order.
 * After all arguments are read, the stems of all taken files form the set that result names are
 * matched against. Only files from folders that are named as a pair of stems and carry the
 * engine's mark move to earlierResults.
 */
#include "frontend/batch/image_scan.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>
#include <system_error>

#include "frontend/metadata/result_mark.h"

namespace fs = std::filesystem;

namespace {

std::string lowerCase(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// Extensions of the camera raw formats the raw converter reads.
const std::set<std::string>& rawExtensions() {
  static const std::set<std::string> extensions = {
      "3fr", "ari", "arw", "bay", "cap", "cr2", "cr3", "crw", "dcr", "dcs", "dng", "drf",
      "eip", "erf", "fff", "iiq", "k25", "kdc", "mdc", "mef", "mos", "mrw", "nef", "nrw",
      "orf", "pef", "ptx", "pxn", "raf", "raw", "rw2", "rwl", "rwz", "sr2", "srf", "srw", "x3f"};
  return extensions;
}

// The name without folder and extension.
std::string stem(const std::string& path) { return fs::path(path).stem().string(); }

// Every '_' is tried as the cut, so stems that contain '_' still match. For example, "a_b_c" is a
// pair when ("a", "b_c") or ("a_b", "c") are both stems.
bool isStemPair(const std::string& base, const std::set<std::string>& stems) {
  for (size_t cut = base.find('_'); cut != std::string::npos; cut = base.find('_', cut + 1))
    if (stems.count(base.substr(0, cut)) != 0 && stems.count(base.substr(cut + 1)) != 0) return true;
  return false;
}

// base without a trailing "-<number>" (the free name a result gets when
// another file holds its own), else base itself.
std::string withoutNumberSuffix(const std::string& base) {
  // For example, "IMG_1-3" becomes "IMG_1", while "IMG-", "a-3b" and names without '-' come back
  // unchanged.
  const size_t dash = base.rfind('-');
  if (dash == std::string::npos || dash + 1 == base.size()) return base;
  for (size_t k = dash + 1; k < base.size(); ++k)
    if (!std::isdigit(static_cast<unsigned char>(base[k]))) return base;
  return base.substr(0, dash);
}

// Whether name (without folder) reads "<a>_<b>.tif" or "<a>_<b>-<n>.tif"
// for two stems a and b of found files.
bool isResultName(const std::string& name, const std::set<std::string>& stems) {
  if (lowerCase(fs::path(name).extension().string()) != ".tif") return false;
  // Both the full stem and the stem without "-n" are tried. "a_b-2.tif" matches stems a and b, and
  // a second stem that itself ends in "-2" still matches through the full stem.
  for (const std::string& base : {stem(name), withoutNumberSuffix(stem(name))})
    if (isStemPair(base, stems)) return true;
  return false;
}

}  // namespace

ImageKind imageKindOfName(const std::string& name) {
  std::string ext = lowerCase(fs::path(name).extension().string());
  if (ext.empty()) return ImageKind::None;
  // Drops the leading dot so the extension compares with the bare lists.
  ext.erase(0, 1);
  if (ext == "jpg" || ext == "jpeg" || ext == "jpe") return ImageKind::Jpeg;
  if (ext == "tif" || ext == "tiff") return ImageKind::Tiff;
  if (rawExtensions().count(ext) != 0) return ImageKind::Raw;
  return ImageKind::None;
}

ImageScan collectImageFiles(const std::vector<std::string>& arguments) {
  ImageScan scan;
  std::set<std::string> seen;
  std::vector<std::string> fromFolders;  // candidates for the earlier-result check
  auto take = [&](const fs::path& path, bool inFolder) {
    std::error_code ec;
    // lexically_normal turns "dir/./a.jpg" and "dir/a.jpg" into one entry for the seen set;
    // symbolic links are not resolved.
    std::string full = fs::absolute(path, ec).lexically_normal().string();
    if (ec) {  // a relative name after the current folder was removed
      scan.errors.push_back("cannot use '" + path.string() + "': " + ec.message());
      return;
    }
    // A duplicate is dropped, and the first occurrence keeps its position.
    if (!seen.insert(full).second) return;
    scan.files.push_back(full);
    // Only files found in folders can be set aside as earlier results; a result named directly on
    // the command line stays an input.
    if (inFolder) fromFolders.push_back(full);
  };
  for (const std::string& argument : arguments) {
    std::error_code ec;
    // The error_code overload does not throw; the returned status alone picks the branch.
    fs::file_status status = fs::status(argument, ec);
    if (fs::is_regular_file(status)) {
      take(argument, false);
    } else if (fs::is_directory(status)) {
      std::vector<fs::path> entries;
      fs::directory_iterator it(argument, ec), end;
      for (; !ec && it != end; it.increment(ec)) {
        const fs::path& p = it->path();
        std::error_code fileError;
        // rfind('.', 0) == 0 tests whether the name starts with a dot.
        if (p.filename().string().rfind('.', 0) == 0) continue;
        // An entry whose type cannot be read is passed over; it does not count as an error for the
        // folder.
        if (!it->is_regular_file(fileError)) continue;
        if (imageKindOfName(p.filename().string()) == ImageKind::None) continue;
        entries.push_back(p);
      }
      // A read error drops the whole folder, including the entries already read, and the remaining
      // arguments are still processed.
      if (ec) {
        scan.errors.push_back("cannot read folder '" + argument + "': " + ec.message());
        continue;
      }
      // Directory iteration order is unspecified, so entries are sorted by path to get a
      // repeatable order.
      std::sort(entries.begin(), entries.end());
      for (const auto& p : entries) take(p, true);
    } else if (fs::exists(status)) {
      scan.errors.push_back("'" + argument + "' is neither a file nor a folder");
    } else {
      scan.errors.push_back("cannot find '" + argument + "'");
    }
  }

  std::set<std::string> stems;
  // Stems come from every taken file, including those named directly, so a folder result can pair
  // with them.
  for (const auto& f : scan.files) stems.insert(stem(f));
  std::set<std::string> results;
  for (const auto& f : fromFolders)
    if (isResultName(fs::path(f).filename().string(), stems) && carriesOrvaneMark(f)) results.insert(f);
  // When nothing is set aside, files stays exactly as collected.
  if (!results.empty()) {
    std::vector<std::string> kept;
    for (const auto& f : scan.files)
      (results.count(f) != 0 ? scan.earlierResults : kept).push_back(f);
    scan.files = std::move(kept);
  }
  return scan;
}
