// Errors raised by front-end routines, carrying a number and a description
// the way the program reports them ("readFromDisk: Error 13: Type mismatch").
#pragma once

#include <stdexcept>
#include <string>

// Error numbers shared by the front end.
constexpr int ERR_OVERFLOW = 6;         // a value does not fit its type
constexpr int ERR_TYPE_MISMATCH = 13;   // text that is not a value of the type
constexpr int ERR_FILE_NOT_FOUND = 53;  // a file that is not there
constexpr int ERR_PERMISSION_DENIED = 70;
constexpr int ERR_PATH_FILE_ACCESS = 75;  // any other file system failure
constexpr int ERR_PATH_NOT_FOUND = 76;
constexpr int ERR_BAD_FILE_FORMAT = 321;  // a file no reader recognises
constexpr int ERR_CANCEL = 32755;       // the user cancelled a file dialog

class cAppError : public std::runtime_error {
 public:
  cAppError(int number, const std::string& description, const std::string& source = "")
      : std::runtime_error(description), number_(number), description_(description), source_(source) {}
  int number() const { return number_; }
  const std::string& description() const { return description_; }
  const std::string& source() const { return source_; }

 private:
  int number_;
  std::string description_;
  std::string source_;
};

// The standard description of an error number ("Overflow", "Type mismatch", ...).
inline std::string errorDescription(int number) {
  switch (number) {
    case ERR_OVERFLOW: return "Overflow";
    case ERR_TYPE_MISMATCH: return "Type mismatch";
    case ERR_FILE_NOT_FOUND: return "File not found";
    case ERR_PERMISSION_DENIED: return "Permission denied";
    case ERR_PATH_FILE_ACCESS: return "Path/File access error";
    case ERR_PATH_NOT_FOUND: return "Path not found";
    case ERR_BAD_FILE_FORMAT: return "Invalid file format";
    case ERR_CANCEL: return "Cancel was selected.";
    default: return "Application-defined or object-defined error";
  }
}

inline cAppError makeAppError(int number, const std::string& source = "") {
  return cAppError(number, errorDescription(number), source);
}
