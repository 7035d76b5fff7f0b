#include "engine/imaging/registration_module.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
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

const RegistrationModule* load(std::string& problem) {
  const std::string folder = programFolder();
  const std::vector<std::string> places = {folder, folder + "/..", folder + "/../lib/orvane"};
  problem.clear();
  for (const std::string& place : places) {
    const std::string path = place + "/" + kRegistrationModuleFile;
    if (access(path.c_str(), F_OK) != 0) continue;
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
      problem = dlerror();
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
  problem = std::string(kRegistrationModuleFile) + " not found in " + places[0] + ", " +
            places[1] + " or " + places[2];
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
