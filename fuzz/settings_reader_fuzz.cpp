// Feeds arbitrary text to the settings reader. Besides crashes it checks
// that whatever the reader accepted is written as a file that reads back
// without error to the same values (floats to their seven written digits).
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "frontend/config/ini_file.h"
#include "frontend/config/orvane_config.h"
#include "frontend/config/orvane_settings.h"
#include "frontend/util/conversions.h"
#include "frontend/util/gui_services.h"

namespace {

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    out.push_back(text.substr(start, end - start));
  out.push_back(text.substr(start));
  return out;
}

// Two written lines agree when equal, or when both hold numbers that
// differ only beyond the seven digits a float is written with.
bool sameLine(const std::string& a, const std::string& b) {
  if (a == b) return true;
  size_t ea = a.find('='), eb = b.find('=');
  if (ea == std::string::npos || ea != eb || a.compare(0, ea, b, 0, eb) != 0) return false;
  bool fa = false, fb = false;
  double x = parseLeadingNumber(a.substr(ea + 1), &fa), y = parseLeadingNumber(b.substr(eb + 1), &fb);
  return fa && fb && std::fabs(x - y) <= 1e-6 * std::fabs(x) + 1e-38;
}

OrvaneSettings& settings() {
  static OrvaneSettings* s = [] {
    // Keep the data folder away from the user's own.
    static char dir[] = "/tmp/settings_reader_fuzz.XXXXXX";
    if (mkdtemp(dir)) setenv("XDG_CONFIG_HOME", dir, 1);
    setMessageBoxHandler([](const std::string&, const std::string&, MsgBoxIcon) {});
    setDebugLogHandler([](const std::string&) {});
    return new OrvaneSettings();
  }();
  return *s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  OrvaneSettings& s = settings();
  s.config = std::make_shared<OrvaneConfig>();
  s.lastUsedDirectory.clear();
  const bool readWhole =
      s.readFromIni(IniFile::parse(std::string(reinterpret_cast<const char*>(data), size)));
  (void)s.config->toString();
  // The option builders, without the converter lookup (file system calls).
  const OrvaneConfig& c = *s.config;
  (void)(c.getMiscCommand() + c.getBracketingCommand() + c.getWeightCommand() + c.getCurveCommand() +
         c.getLevelsCommand() + c.getNRCommand() + c.getFocusBlendingCommand() +
         c.getRawCommandEx(true, "dcraw").text);

  // A reading stopped by a bad value leaves the values before it as they
  // were read, without the repairs a whole reading ends with; reading the
  // written file back does repair them, so they are compared repaired.
  if (!readWhole) s.fixupSettings();

  // Read what was written into a fresh configuration (same object: only
  // its values matter).
  const std::string written = s.toIniText();
  const std::string firstDir = s.lastUsedDirectory;
  s.config = std::make_shared<OrvaneConfig>();
  if (!s.readFromIni(IniFile::parse(written))) {
    std::fprintf(stderr, "written settings do not read back:\n%s\n", written.c_str());
    std::abort();
  }
  const std::vector<std::string> a = lines(written), b = lines(s.toIniText());
  if (a.size() != b.size() || s.lastUsedDirectory != firstDir) std::abort();
  for (size_t i = 0; i < a.size(); ++i)
    if (!sameLine(a[i], b[i])) {
      std::fprintf(stderr, "value changed on reading back: '%s' -> '%s'\n", a[i].c_str(), b[i].c_str());
      std::abort();
    }
  return 0;
}
