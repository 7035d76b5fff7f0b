// INI-style text files: "[section]" header lines and "key=value" lines.
// Reading follows the classic profile-file rules: section and key names are
// found case-insensitively with surrounding blanks ignored, the first match
// wins, a value is trimmed of surrounding blanks, lines starting with ';'
// are comments. Writing creates sections and keys in the order they are
// first set, and setting a key again replaces its value in place.
#pragma once

#include <optional>
#include <string>
#include <vector>

class IniFile {
 public:
  IniFile() = default;
  // Parses text (LF, CR LF or CR line ends; any bytes).
  static IniFile parse(const std::string& text);
  // Reads a file; std::nullopt when it cannot be read.
  static std::optional<IniFile> load(const std::string& path);

  // Value of the first key called key in the first section called section.
  std::optional<std::string> get(const std::string& section, const std::string& key) const;
  // Sets a key (replacing the first match in place, else appending it to the
  // section, else appending the section).
  void set(const std::string& section, const std::string& key, const std::string& value);
  // The file text, LF line ends, a blank line between sections.
  std::string toText() const;

 private:
  struct Entry {
    std::string key;
    std::string value;
  };
  struct Section {
    std::string name;
    std::vector<Entry> entries;
  };
  Section* findSection(const std::string& name);
  const Section* findSection(const std::string& name) const;
  std::vector<Section> sections_;
};

// Writes text to path by way of a temporary file in the same folder that is
// flushed to disk and then renamed over path, so path is never left partly
// written or missing. Throws AppError (number and description naming the
// file and the reason) on failure; the old file is then unchanged.
void writeFileReplacing(const std::string& path, const std::string& text);
