/*
 * Removes, for each named image, its temporary files from the engine's private folder, and reports
 * each image with a human line and a machine line. clearCache opens the folder once, with
 * O_NOFOLLOW so a folder that is a link is refused. removeFilesOf then scans that folder through a
 * duplicate descriptor, checks each matching entry and unlinks it relative to the same folder. A
 * failed scan closes the folder and ends the run.
 */
#include "engine/app/clear_cache.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "engine/base/console.h"
#include "engine/base/fatal_error.h"
#include "engine/base/temp_files.h"

namespace {

// Removes the files of image from the open folder; the number removed.
int removeFilesOf(int folderFd, const std::string& image) {
  // A descriptor of its own: closedir closes it.
  const int fd = dup(folderFd);
  // Returns -1 with errno still set by dup or fdopendir, so the caller can name the cause.
  if (fd < 0) return -1;
  DIR* folder = fdopendir(fd);
  if (folder == nullptr) {
    // fdopendir failed, so the duplicate descriptor is still ours to close.
    close(fd);
    return -1;
  }
  // Without this, the second and later images would start at the end of the folder and find
  // nothing.
  rewinddir(folder);  // the offset is shared with folderFd, read before
  int removed = 0;
  while (const dirent* entry = readdir(folder)) {
    if (!isTempFileOf(entry->d_name, image)) continue;
    struct stat info {};
    // Checked without following links, so a link or folder with a matching name is skipped, never
    // followed or removed.
    if (fstatat(folderFd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode))
      continue;
    // A file that cannot be unlinked is passed over and not counted.
    if (unlinkat(folderFd, entry->d_name, 0) == 0) ++removed;
  }
  closedir(folder);
  return removed;
}

std::string filesText(int count) {
  return std::to_string(count) + (count == 1 ? " file" : " files");
}

}  // namespace

int clearCache(const std::vector<std::string>& images) {
  if (images.empty()) fatalError(std::string("Option ") + kClearCacheOption + " needs an image file name");
  setMachineLines(true);
  const std::string dir = getTempDir();  // refuses a folder that is not safely ours
  const int folderFd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (folderFd < 0) fatalError("Cannot read the temporary folder " + dir + ": " + std::strerror(errno));
  consoleMachineLine("@folder " + dir);
  for (const std::string& image : images) {
    const int removed = removeFilesOf(folderFd, image);
    if (removed < 0) {
      // Saved before close, which may overwrite errno.
      const int error = errno;
      close(folderFd);
      fatalError("Cannot read the temporary folder " + dir + ": " + std::strerror(error));
    }
    if (removed == 0)
      consolePrintf("No temporary files of %s\n", image.c_str());
    else
      consolePrintf("Removed %s of %s\n", filesText(removed).c_str(), image.c_str());
    // Printed even when nothing was removed, as in "@cleared 0 a.tif".
    consoleMachineLine("@cleared " + std::to_string(removed) + " " + image);
  }
  close(folderFd);
  return 0;
}
