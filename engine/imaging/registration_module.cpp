#include "engine/imaging/registration_module.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <mutex>
#include <vector>

#include "engine/base/engine_error.h"

namespace {

std::string programFolder() {
  char path[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return ".";
  const std::string program(path, static_cast<size_t>(length));
  const size_t slash = program.rfind('/');
  return slash == std::string::npos ? "." : program.substr(0, slash);
}

// Why a module file may not be loaded, or "" when it may: code that
// someone else could have written or changed is never run.
std::string untrustedBecause(const struct stat& file) {
  if (!S_ISREG(file.st_mode)) return "is not a regular file";
  if (file.st_mode & (S_IWGRP | S_IWOTH)) return "is writable by others";
  if (file.st_uid != 0 && file.st_uid != geteuid()) return "is owned by another user";
  return "";
}

const RegistrationModule* loadFile(const std::string& path, std::string& problem) {
  // The file checked is the file loaded: it is opened once, and the
  // loader reads it through the open descriptor.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat file {};
  if (fd < 0 || fstat(fd, &file) != 0) {
    problem = path + ": " + std::strerror(errno);
    if (fd >= 0) close(fd);
    return nullptr;
  }
  const std::string untrusted = untrustedBecause(file);
  if (!untrusted.empty()) {
    close(fd);
    problem = path + " " + untrusted + ", not loaded";
    return nullptr;
  }
  void* handle = dlopen(("/proc/self/fd/" + std::to_string(fd)).c_str(), RTLD_NOW | RTLD_LOCAL);
  close(fd);
  if (!handle) {
    problem = dlerror();
    // The module and OpenCV's libraries take a good deal of address space:
    // under a memory limit they may not fit, which is no broken module.
    if (problem.find("failed to map segment") != std::string::npos ||
        problem.find("Cannot allocate memory") != std::string::npos)
      fatalError("Insufficient memory available to continue");
    return nullptr;
  }
  using Entry = const RegistrationModule* (*)();
  const auto entry = reinterpret_cast<Entry>(dlsym(handle, kRegistrationModuleEntry));
  const RegistrationModule* module = entry ? entry() : nullptr;
  if (!module || module->version != kRegistrationModuleVersion) {
    problem = path + " is not the alignment module of this version";
    return nullptr;
  }
  return module;  // stays loaded until the process ends
}

const RegistrationModule* load(std::string& problem) {
  const std::vector<std::string> places = {programFolder(), ORVANE_MODULE_DIR};
  problem.clear();
  for (const std::string& place : places) {
    const std::string path = place + "/" + kRegistrationModuleFile;
    struct stat entry {};
    if (stat(path.c_str(), &entry) != 0) continue;
    return loadFile(path, problem);
  }
  problem = std::string(kRegistrationModuleFile) + " not found in " + places[0] + " or " +
            places[1];
  return nullptr;
}

}  // namespace

const RegistrationModule& registrationModule() {
  static std::once_flag once;
  static const RegistrationModule* module = nullptr;
  static std::string problem;
  std::call_once(once, [] { module = load(problem); });
  if (!module) throw EngineError("Cannot load the alignment module: " + problem);
  return *module;
}
