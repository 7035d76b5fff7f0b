// Program-wide settings of the front end, and reading and writing a
// configuration as a settings file (the program settings file
// "Orvane Pro.ini" and the user's "*.tft" files share the format).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class OrvaneConfig;
class IniFile;

// Program title: name of the data folder and of the program settings file.
inline constexpr const char* SETTINGS_TITLE = "Orvane Pro";

// The settings file keeps the options dialog's geometry in twips, as
// settings files always had it: 15 to a logical pixel.
inline constexpr int32_t kTwipsPerPixel = 15;

// Where the main window was and how its list looked when the program
// last ended. Kept in the program settings file only: a user's settings
// file describes a fusion, not a screen.
struct WindowLayout {
  int32_t left = 0;
  int32_t top = 0;
  int32_t width = 0;  // 0: never stored, the window picks its own size
  int32_t height = 0;
  bool maximized = false;
  std::vector<int32_t> listColumnWidths;  // in column order; empty: the window's own widths
};

class OrvaneSettings {
 public:
  std::shared_ptr<OrvaneConfig> config;  // the current configuration (set by the main window)
  int32_t extractEXIFFromRaw = 0;         // stays 0
  std::string temporaryDirectory;         // folder of the debug log file; never assigned here
  std::string orvaneLocation;             // full path of the engine
  std::string lastUsedDirectory;          // where the file dialogs open
  std::string filename;                   // the program settings file
  WindowLayout window;                    // the main window's place and list columns

  // filename = getAppDataSubFolder(true) + "/Orvane Pro.ini";
  // orvaneLocation = getOrvaneLocation() (program_paths.h).
  OrvaneSettings();

  // Reads a settings file (empty name: the program settings file) into
  // config and lastUsedDirectory, and the program settings file's [Window]
  // section into window. A missing file is logged as "Can't find "
  // + name and changes nothing. A malformed value stops the reading there
  // with the message box "readFromDisk: Error <n>: <description>"; keys
  // before it keep their new values. Returns true when every key was read.
  bool readFromDisk(const std::string& filename = "");
  // The same, for a file already parsed.
  bool readFromIni(const IniFile& ini);

  // Writes config and lastUsedDirectory as a complete new settings file
  // (empty name: the program settings file), replacing any old file as a
  // whole. A failure shows "saveToDisk error: <n>: <description>" and
  // leaves the old file as it was. Returns true on success.
  bool saveToDisk(const std::string& filename = "");
  // The file text saveToDisk writes for a user's settings file; with
  // withWindow, for the program settings file (its [Window] section last).
  std::string toIniText(bool withWindow = false) const;

  // The [Window] section of a parsed file (window stays as it was for a
  // missing section; a malformed value leaves that field alone).
  void readWindowLayout(const IniFile& ini);

  // Whether a parsed file has a value for at least one stored key (a file
  // of some other kind, or binary garbage, has none).
  static bool holdsSettings(const IniFile& ini);

  // weightCombineMode1 and weightCombineMode2 above 1 become 1; gamma is
  // kept within 1..5 and exposureDiffThreshold within 0.01..2.
  void fixupSettings();

  // The program's data folder: getAppDataFolder() + "/Orvane Pro", created
  // when create is set and it is missing (message box when that fails);
  // the program folder when there is no application data folder.
  static std::string getAppDataSubFolder(bool create);
};

// One key's text from an INI file, or empty text when the key or the file is
// missing. One pair of surrounding double quotes is dropped; at most 8191
// characters, cut at the first NUL, trailing CR and LF removed.
std::string readIniValue(const std::string& section, const std::string& key, const std::string& file);
// The same, from a parsed file.
std::string readIniValue(const std::string& section, const std::string& key, const IniFile& ini);
// The text without one pair of double quotes around it ("\"95\"" -> "95");
// other texts unchanged.
std::string stripOuterQuotes(const std::string& text);
// Removes every trailing CR and LF character.
std::string trimLineEnd(const std::string& text);
