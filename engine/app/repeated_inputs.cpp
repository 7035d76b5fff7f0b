/*
 * Drops every later name of a file that is already named, matching files by device and inode
 * number, so each photograph is fused once whatever path names it.
 */
#include "engine/app/repeated_inputs.h"

#include <sys/stat.h>

#include <map>
#include <utility>

#include "engine/base/console.h"

std::vector<std::string> withoutRepeatedFiles(const std::vector<std::string>& inputs) {
  // Holds pointers into inputs, so the earlier name stays readable for the warning.
  std::map<std::pair<dev_t, ino_t>, const std::string*> seen;
  std::vector<std::string> kept;
  for (const std::string& input : inputs) {
    struct stat file {};
    if (stat(input.c_str(), &file) == 0) {
      const auto [earlier, isNew] = seen.emplace(std::pair(file.st_dev, file.st_ino), &input);
      if (!isNew) {
        consolePrintf("Warning: %s is the same file as %s, used once\n", input.c_str(),
                      earlier->second->c_str());
        continue;
      }
    }
    kept.push_back(input);
  }
  return kept;
}
