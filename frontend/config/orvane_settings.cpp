/*
 * Loads and saves the front end's settings file, an INI file in the per-user data folder, and maps
 * each stored key to one OrvaneConfig member. settingsKeys is the single table both directions
 * walk. readFromIni looks each entry up with readIniValue, converts the text according to its
 * Kind, stores it through a member pointer, and then lets fixupSettings pull values back into
 * range. toIniText turns the same members into text, and saveToDisk writes that text with
 * writeFileReplacing. The Window section, holding the main window geometry, is read and written
 * only for the default settings file.
 */
#include "frontend/config/orvane_settings.h"

#include <sys/stat.h>

#include <cstdlib>
#include <optional>
#include <vector>

#include "common/options/option_table.h"
#include "frontend/config/ini_file.h"
#include "frontend/config/orvane_config.h"
#include "frontend/util/app_error.h"
#include "frontend/util/conversions.h"
#include "frontend/util/file_checker.h"
#include "frontend/util/gui_services.h"
#include "frontend/util/program_paths.h"
#include "frontend/util/utilities.h"

namespace {

// How a key's text becomes its value.
enum class Kind {
  Float,         // leading number, ',' read as '.'
  RoundedFloat,  // the same, rounded to an int32 (ties to even)
  Int,           // a whole number text, rounded to an int32
  Twips,         // the same in twips, 15 to a logical pixel, into pixels
  Bool,          // True/False in any case, or a number (non-zero: true)
  Text,          // text of the configuration
  LastDirectory  // text into OrvaneSettings::lastUsedDirectory
};

// Describes one stored key. Only the member pointer that matches kind is set and the others stay
// null; a LastDirectory row has none at all, because its value lives in OrvaneSettings rather than
// in the configuration.
struct KeyInfo {
  const char* section;
  const char* key;
  Kind kind;
  float OrvaneConfig::*f = nullptr;
  int32_t OrvaneConfig::*i = nullptr;
  bool OrvaneConfig::*b = nullptr;
  std::string OrvaneConfig::*s = nullptr;
  // A Bool key missing from a file loads as true (options added later
  // that are on in a fresh configuration).
  bool onWhenAbsent = false;
};

// Short builders for table rows. The braces fill KeyInfo fields in declaration order, so each
// builder puts its pointer in the slot that its Kind reads.
KeyInfo F(const char* s, const char* k, float OrvaneConfig::*m) { return {s, k, Kind::Float, m, nullptr, nullptr}; }
KeyInfo I(const char* s, const char* k, int32_t OrvaneConfig::*m) { return {s, k, Kind::Int, nullptr, m, nullptr}; }
KeyInfo Tw(const char* s, const char* k, int32_t OrvaneConfig::*m) { return {s, k, Kind::Twips, nullptr, m, nullptr}; }
KeyInfo R(const char* s, const char* k, int32_t OrvaneConfig::*m) {
  return {s, k, Kind::RoundedFloat, nullptr, m, nullptr};
}
KeyInfo B(const char* s, const char* k, bool OrvaneConfig::*m) { return {s, k, Kind::Bool, nullptr, nullptr, m}; }
KeyInfo BOn(const char* s, const char* k, bool OrvaneConfig::*m) {
  // The trailing true fills onWhenAbsent, after an explicit null for the text pointer.
  return {s, k, Kind::Bool, nullptr, nullptr, m, nullptr, true};
}
KeyInfo T(const char* s, const char* k, std::string OrvaneConfig::*m) {
  return {s, k, Kind::Text, nullptr, nullptr, nullptr, m};
}

// An engine option's key: its section and name come from the option table.
KeyInfo F(OptionId id, float OrvaneConfig::*m) {
  // The option table row supplies both the section and the key name, so the engine option and its
  // stored key stay tied to one row.
  return F(optionRow(id).settingsSection, optionRow(id).settingsKey, m);
}
KeyInfo I(OptionId id, int32_t OrvaneConfig::*m) {
  return I(optionRow(id).settingsSection, optionRow(id).settingsKey, m);
}
KeyInfo R(OptionId id, int32_t OrvaneConfig::*m) {
  return R(optionRow(id).settingsSection, optionRow(id).settingsKey, m);
}
KeyInfo B(OptionId id, bool OrvaneConfig::*m) {
  return B(optionRow(id).settingsSection, optionRow(id).settingsKey, m);
}
// A switch added later that is on in a fresh configuration: a file from
// before it loads it as on.
KeyInfo BOn(OptionId id, bool OrvaneConfig::*m) {
  return BOn(optionRow(id).settingsSection, optionRow(id).settingsKey, m);
}

using C = OrvaneConfig;
using O = OptionId;

// Every stored key, in the order the file is written.
const std::vector<KeyInfo>& settingsKeys() {
  // Built once, on the first call, and shared afterwards. The order here is the read order and
  // also, because IniFile::set creates each section on first use, the order in which sections
  // appear in a written file after General.
  static const std::vector<KeyInfo> keys = {
      F(O::CurveBrightness, &C::curveBrightness),
      F(O::CurveContrast, &C::curveContrast),
      F(O::CurveShadows, &C::curveShadows),
      F(O::CurveHighlights, &C::curveHighlights),
      F(O::CurveFloorShadow, &C::curveFloorShadow),
      F(O::CurveFloorHighlight, &C::curveFloorHighlight),
      B("Misc", "assignNewBatchID", &C::assignNewBatchID),
      R(O::OutputBits, &C::outputBitDepth),
      I(O::Compression, &C::compression),
      I(O::JpegQuality, &C::jpegQuality),
      B(O::WrapAround, &C::wrap360),
      B(O::KeepFocusBlended, &C::keepFocusBlended),
      B(O::CopyMetadata, &C::copyMetadata),
      F(O::LevelsBlackPoint, &C::levelsBlackPoint),
      F(O::LevelsWhitePoint, &C::levelsWhitePoint),
      F(O::LevelsFactor, &C::levelsFactor),
      F(O::LevelsWeight, &C::levelsWeight),
      I("NoiseReduction", "nrChromaEnable", &C::nrChromaEnable),
      I(O::NoiseColourFactor, &C::nrChromaReductionAmount),
      I(O::NoiseColourThreshold, &C::nrChromaThreshold),
      I("NoiseReduction", "nrLumaEnable", &C::nrLumaEnable),
      I(O::NoiseLumaFactor, &C::nrLumaReductionAmount),
      I(O::NoiseLumaThreshold, &C::nrLumaThreshold),
      I(O::NoiseLumaLevels, &C::nrLumaLevels),
      I(O::NoiseColourLevels, &C::nrChromaLevels),
      I(O::NoiseRadius, &C::nrRadius),
      R("Fusion", "fusionPreset", &C::fusionPreset),
      R(O::Iterations, &C::iterationCount),
      F(O::ExposureWeight1, &C::weightExposure1),
      F(O::ExposureWeight2, &C::weightExposure2),
      F(O::ContrastWeight1, &C::weightContrast1),
      F(O::ContrastWeight2, &C::weightContrast2),
      F(O::SaturationWeight1, &C::weightSaturation1),
      F(O::SaturationWeight2, &C::weightSaturation2),
      I(O::CombineMode1, &C::weightCombineMode1),
      I(O::CombineMode2, &C::weightCombineMode2),
      I(O::LevelShift, &C::pyramidLevels),
      F(O::BracketDown, &C::bracketDown),
      F(O::BracketUp, &C::bracketUp),
      I("Fusion", "focusExposureBlendEnable", &C::focusExposureBlendEnable),
      I(O::ExposureBlendLevels, &C::focusExposureBlendLevels),
      I(O::PreservationStrength, &C::focusHighlightPreservationStrength),
      I("Fusion", "focusNRTiming", &C::focusNRTiming),
      I(O::YccColourSpace, &C::colorSpace),
      F(O::Gamma, &C::gamma),
      F(O::ExposureThreshold, &C::exposureDiffThreshold),
      I(O::Align, &C::alignImages),
      B(O::AlignCrop, &C::alignCrop),
      BOn(O::HaloFree, &C::reduceHalos),
      I(O::Deghost, &C::deghostLevel),
      BOn(O::FocusStack, &C::focusStack),
      F("Raw", "rawCARed", &C::rawCARed),
      F("Raw", "rawCABlue", &C::rawCABlue),
      I("Raw", "rawInterpolationQuality", &C::rawInterpolationQuality),
      I("Raw", "rawNoiseThreshold", &C::rawNoiseThreshold),
      I("Raw", "rawHighlightRecovery", &C::rawHighlightRecovery),
      I("Raw", "rawCameraWhiteBalance", &C::rawCameraWhiteBalance),
      I("Raw", "raw16Bit", &C::raw16Bit),
      I("Raw", "rawHalfSizePreview", &C::rawHalfSizePreview),
      I("GUI", "autoPreviewCurve", &C::autoPreviewCurve),
      I("GUI", "autoPreviewLevels", &C::autoPreviewLevels),
      I("GUI", "levelsShowRed", &C::levelsShowRed),
      I("GUI", "levelsShowGreen", &C::levelsShowGreen),
      I("GUI", "levelsShowBlue", &C::levelsShowBlue),
      I("GUI", "levelsShowRGB", &C::levelsShowRGB),
      I("GUI", "previewMode", &C::previewMode),
      I("GUI", "showPreviewConsole", &C::showPreviewConsole),
      I("GUI", "outputFileNameChoice", &C::outputFileNameChoice),
      I("GUI", "launchOutputWhenComplete", &C::launchOutputWhenComplete),
      T("GUI", "outputFileName", &C::outputFileName),
      Tw("GUI", "configWidth", &C::configWidth),
      Tw("GUI", "configHeight", &C::configHeight),
      Tw("GUI", "configLeft", &C::configLeft),
      Tw("GUI", "configTop", &C::configTop),
      I("GUI", "configWindowState", &C::configWindowState),
      {"GUI", "lastUsedDirectory", Kind::LastDirectory},
  };
  return keys;
}

// "1.0.0" -> "1.00": major, '.', minor, then the revision without a separator.
std::string versionText() {
  // Missing parts are filled with "0", so "2.1" gives "2.10" and "2" gives "2.00"; any parts
  // beyond the third are ignored.
  std::vector<std::string> parts = splitToCollection(ORVANE_VERSION, ".");
  while (parts.size() < 3) parts.push_back("0");
  return parts[0] + "." + parts[1] + parts[2];
}

// Reading trims the blanks around a value and drops one pair of quotes
// around it: a text with either keeps them inside an extra pair.
bool needsQuotes(const std::string& v) {
  // An empty text needs no quotes, because reading treats an empty value as absent anyway.
  if (v.empty()) return false;
  auto blank = [](char ch) { return ch == ' ' || ch == '\t'; };
  // Examples: " a" and "a\t" get quotes, and so does a text that is itself quoted, such as "x"
  // with its quotes, which reading would otherwise strip down to x.
  return blank(v.front()) || blank(v.back()) || (v.size() >= 2 && v.front() == '"' && v.back() == '"');
}

// A text value as written: a line break would end the value and could
// smuggle in other keys, so such a text is not stored.
std::string storedText(const std::string& text) {
  // The three-character std::string makes the search include the NUL byte, which a plain literal
  // would stop at. A text holding CR, LF or NUL is written as empty.
  std::string v = text.find_first_of(std::string("\r\n\0", 3)) == std::string::npos ? text : "";
  if (needsQuotes(v)) v = '"' + v + '"';
  return v;
}

bool parseBool(const std::string& v) {
  std::string t;
  // ASCII lowercasing and blank trimming accept " TRUE " and "False". Any other text falls back to
  // parseWholeNumber of the untouched value, where non-zero means true.
  for (char ch : v) t += static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch - 'A' + 'a' : ch);
  size_t b = t.find_first_not_of(" \t"), e = t.find_last_not_of(" \t");
  t = b == std::string::npos ? "" : t.substr(b, e - b + 1);
  if (t == "true") return true;
  if (t == "false") return false;
  return parseWholeNumber(v) != 0;
}

float parseFloatKey(std::string v) {
  for (char& ch : v)
    if (ch == ',') ch = '.';
  return toSingleChecked(parseLeadingNumber(v));
}

// value limited to lo..hi; a value that is no number becomes lo.
float clampToRange(float value, float lo, float hi) {
  // The negated test also catches NaN, which compares false with everything, and sends it to lo.
  // With 1..5, for example, 0 gives 1, 7 gives 5, and 2.2 stays 2.2.
  if (!(value >= lo)) return lo;
  return value > hi ? hi : value;
}

// "120,40,0" -> {120, 40, 0}; std::nullopt when any part is no whole number.
std::optional<std::vector<int32_t>> parseWidthList(const std::string& text) {
  std::vector<int32_t> widths;
  for (const std::string& part : splitToCollection(text, ",")) {
    char* end = nullptr;
    const long v = std::strtol(part.c_str(), &end, 10);
    // Each part must be digits that strtol consumes to the very end, within 0..100000. One bad
    // part, such as "40px", rejects the whole list, so the stored widths stay as they were.
    if (part.empty() || *end != '\0' || v < 0 || v > 100000) return std::nullopt;
    widths.push_back(static_cast<int32_t>(v));
  }
  return widths;
}

std::optional<int32_t> parseWindowNumber(const std::string& text) {
  char* end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 10);
  // The same check for one window number, but values down to -100000 are accepted, so positions
  // left of or above the origin survive.
  if (text.empty() || *end != '\0' || v < -100000 || v > 100000) return std::nullopt;
  return static_cast<int32_t>(v);
}

const char* const WINDOW_SECTION = "Window";

bool fileExists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

}  // namespace

// The settings file is named after SETTINGS_TITLE with ".ini" and lives in the per-user data
// subfolder, which is created here if it is missing; config starts as a fresh default
// configuration.
OrvaneSettings::OrvaneSettings()
    : config(std::make_shared<OrvaneConfig>()),
      orvaneLocation(getOrvaneLocation()),
      filename(joinPath(getAppDataSubFolder(true), std::string(SETTINGS_TITLE) + ".ini")) {}

bool OrvaneSettings::readFromDisk(const std::string& name) {
  const std::string path = name.empty() ? filename : name;
  // A missing or unreadable file returns false after logging the reason, and config and window
  // stay unchanged.
  if (!fileExists(path)) {
    debugLog("Can't find " + path);
    return false;
  }
  std::optional<IniFile> ini = IniFile::load(path);
  if (!ini) {
    debugLog("Can't read " + path);
    return false;
  }
  // Only the default settings file carries the main window layout; any other file passed by name
  // updates the configuration alone.
  if (path == filename) readWindowLayout(*ini);
  return readFromIni(*ini);
}

void OrvaneSettings::readWindowLayout(const IniFile& ini) {
  const std::pair<const char*, int32_t WindowLayout::*> numbers[] = {
      {"mainLeft", &WindowLayout::left},
      {"mainTop", &WindowLayout::top},
      {"mainWidth", &WindowLayout::width},
      {"mainHeight", &WindowLayout::height},
  };
  for (const auto& [key, field] : numbers)
    if (std::optional<int32_t> v = parseWindowNumber(readIniValue(WINDOW_SECTION, key, ini))) window.*field = *v;
  // A negative size from the file clears both width and height; toIniText then skips the window
  // section while either is not positive.
  if (window.width < 0 || window.height < 0) window.width = window.height = 0;
  if (std::optional<int32_t> v = parseWindowNumber(readIniValue(WINDOW_SECTION, "mainMaximized", ini)))
    window.maximized = *v != 0;
  const std::string widths = readIniValue(WINDOW_SECTION, "listColumnWidths", ini);
  // An empty or malformed list leaves the current column widths untouched.
  if (std::optional<std::vector<int32_t>> list = widths.empty() ? std::nullopt : parseWidthList(widths))
    window.listColumnWidths = *list;
}

bool OrvaneSettings::readFromIni(const IniFile& ini) {
  // A null config is replaced by a default configuration, so the keys below fill a fresh one.
  if (!config) config = std::make_shared<OrvaneConfig>();
  OrvaneConfig& c = *config;
  try {
    for (const KeyInfo& k : settingsKeys()) {
      const std::string v = readIniValue(k.section, k.key, ini);
      // readIniValue returns empty both for a missing key and for an empty value, so either case
      // keeps the member's current value; only onWhenAbsent switches are turned on.
      if (v.empty()) {
        if (k.onWhenAbsent) c.*k.b = true;
        continue;
      }
      switch (k.kind) {
        case Kind::Float: c.*k.f = parseFloatKey(v); break;
        case Kind::RoundedFloat: c.*k.i = toInt32Rounded(parseFloatKey(v)); break;
        case Kind::Int: c.*k.i = toInt32Rounded(parseWholeNumber(v)); break;
        // Twips are whole numbers in the file: 6000 twips at 15 per pixel become 400 pixels, and
        // integer division drops any remainder.
        case Kind::Twips: c.*k.i = toInt32Rounded(parseWholeNumber(v)) / kTwipsPerPixel; break;
        case Kind::Bool: c.*k.b = parseBool(v); break;
        // Text keys take the value as readIniValue returns it, with its outer quotes already
        // removed.
        case Kind::Text: c.*k.s = v; break;
        case Kind::LastDirectory: lastUsedDirectory = v; break;
      }
    }
  } catch (const AppError& e) {
    showMessageBox("readFromDisk: Error " + std::to_string(e.number()) + ": " + e.description());
    return false;
  }
  fixupSettings();
  return true;
}

// Reports whether an IniFile holds any key of the table with a non-empty value; General/Version
// and the Window keys do not count.
bool OrvaneSettings::holdsSettings(const IniFile& ini) {
  for (const KeyInfo& k : settingsKeys())
    if (!readIniValue(k.section, k.key, ini).empty()) return true;
  return false;
}

std::string OrvaneSettings::toIniText(bool withWindow) const {
  // A default configuration stands in when config is null, so a complete file can still be
  // written.
  const OrvaneConfig defaults;
  const OrvaneConfig& c = config ? *config : defaults;
  IniFile ini;
  // Set first, so General is the first section of the file.
  ini.set("General", "Version", versionText());
  for (const KeyInfo& k : settingsKeys()) {
    std::string v;
    switch (k.kind) {
      case Kind::Float: v = formatSingle(c.*k.f); break;
      case Kind::RoundedFloat:
      // RoundedFloat keys were rounded on reading, so they are written back as plain integers.
      case Kind::Int: v = formatInt(c.*k.i); break;
      // Pixels go back to twips, so 400 becomes 6000 and the file keeps its unit.
      case Kind::Twips: v = formatInt(c.*k.i * kTwipsPerPixel); break;
      case Kind::Bool: v = formatBool(c.*k.b); break;
      case Kind::Text: v = storedText(c.*k.s); break;
      case Kind::LastDirectory: v = storedText(lastUsedDirectory); break;
    }
    ini.set(k.section, k.key, v);
  }
  // The window block is written only when the size is usable, so a file saved before the window
  // had a size has no Window section.
  if (withWindow && window.width > 0 && window.height > 0) {
    ini.set(WINDOW_SECTION, "mainLeft", formatInt(window.left));
    ini.set(WINDOW_SECTION, "mainTop", formatInt(window.top));
    ini.set(WINDOW_SECTION, "mainWidth", formatInt(window.width));
    ini.set(WINDOW_SECTION, "mainHeight", formatInt(window.height));
    ini.set(WINDOW_SECTION, "mainMaximized", window.maximized ? "1" : "0");
    std::string widths;
    // Widths are joined with commas and no spaces, the form parseWidthList reads back.
    for (int32_t w : window.listColumnWidths) widths += (widths.empty() ? "" : ",") + formatInt(w);
    ini.set(WINDOW_SECTION, "listColumnWidths", widths);
  }
  return ini.toText();
}

bool OrvaneSettings::saveToDisk(const std::string& name) {
  const std::string path = name.empty() ? filename : name;
  try {
    // Only the default file gets the window layout, matching readFromDisk.
    writeFileReplacing(path, toIniText(path == filename));
  } catch (const AppError& e) {
    // Failures are shown to the user and turned into false, and writeFileReplacing leaves the old
    // file as it was.
    showMessageBox("saveToDisk error: " + std::to_string(e.number()) + ": " + e.description());
    return false;
  }
  return true;
}

void OrvaneSettings::fixupSettings() {
  if (!config) return;
  // Only the upper end is capped: a combine mode above 1 becomes 1, which is maximum.
  if (config->weightCombineMode1 > 1) config->weightCombineMode1 = 1;
  if (config->weightCombineMode2 > 1) config->weightCombineMode2 = 1;
  // The options dialog's ranges of the two values.
  config->gamma = clampToRange(config->gamma, 1.0f, 5.0f);
  config->exposureDiffThreshold = clampToRange(config->exposureDiffThreshold, 0.01f, 2.0f);
  // Out-of-range align and deghost levels fall back to 0, meaning off and none.
  if (config->alignImages < 0 || config->alignImages > 2) config->alignImages = 0;
  if (config->deghostLevel < 0 || config->deghostLevel > 3) config->deghostLevel = 0;
}

std::string OrvaneSettings::getAppDataSubFolder(bool create) {
  const std::string title = SETTINGS_TITLE;
  std::string path = getAppDataFolder();
  // Without an app-data folder the program folder is used and nothing is created.
  if (path.empty()) return getProgramFolder();
  path = joinPath(path, title);
  if (create && !fileExists(path)) {
    // Success is judged by the existence test that follows, and the folder is made private to the
    // user (0700).
    mkdir(path.c_str(), 0700);
    if (!fileExists(path))
      showMessageBox("Cannot create directory for " + title + " to store data: " + "\r\n\r\n" + path +
                         "\r\n\r\n" + "Please create this directory and restart " + title,
                     APP_TITLE, MsgBoxIcon::Error);
  }
  // The path is returned even when creating the folder failed, after the user has been told.
  return path;
}

std::string readIniValue(const std::string& section, const std::string& key, const IniFile& ini) {
  std::optional<std::string> v = ini.get(section, key);
  // A missing key and an empty value both read as empty text.
  if (!v || v->empty()) return "";
  // The classic profile call drops one pair of double quotes around a
  // value, and reads into a buffer of 8192 characters.
  const std::string whole = stripOuterQuotes(*v);
  // The 8192-character buffer holds 8191 characters plus its terminator, so a 9000-character value
  // keeps its first 8191; trimLineEnd then removes trailing CR and LF.
  std::string value = trimLineEnd(trimAtNull(whole.substr(0, 8191)));
  // Cutting can leave blanks at the end that the file could only hold in
  // quotes; drop them so a value written back reads the same.
  if (value.size() != whole.size())
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.pop_back();
  return value;
}

std::string readIniValue(const std::string& section, const std::string& key, const std::string& file) {
  std::optional<IniFile> ini = IniFile::load(file);
  // Loads and parses the whole file on every call, and an unreadable file reads as empty text.
  return ini ? readIniValue(section, key, *ini) : std::string();
}

std::string stripOuterQuotes(const std::string& text) {
  // Quotes are removed only when there is one at each end, so a lone '"' is left as it is. Only
  // one pair goes, so a value wrapped in two pairs keeps the inner pair.
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') return text.substr(1, text.size() - 2);
  return text;
}

std::string trimLineEnd(const std::string& text) {
  size_t end = text.size();
  while (end > 0 && (text[end - 1] == '\r' || text[end - 1] == '\n')) --end;
  return text.substr(0, end);
}
