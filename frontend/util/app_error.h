// Errors raised by front-end routines, carrying a code and a description.
// Messages show the code's number ("readFromDisk: Error 13: Type mismatch"),
// so every code keeps the number users and logs have always seen.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

enum class AppErrorCode : int32_t {
  InvalidCall = 5,         // a text that is not in the expected shape
  Overflow = 6,            // a value does not fit its type
  DivisionByZero = 11,
  TypeMismatch = 13,       // text that is not a value of the type
  FileNotFound = 53,       // a file that is not there
  InputPastEnd = 62,       // a read beyond the end of a file
  PermissionDenied = 70,
  PathFileAccess = 75,     // any other file system failure
  PathNotFound = 76,
  BadFileFormat = 321,     // a file no reader recognises
  FileDialogFailed = 20476,  // the file dialog could not give an answer
  Cancel = 32755,          // the user cancelled a file dialog
  KeyNotUnique = 35602,    // an image that is already in the list
  CurveTooExtreme = -20000,  // curve settings beyond what can be computed
};

// The number messages show for a code.
inline int errorNumber(AppErrorCode code) { return static_cast<int>(code); }

class AppError : public std::runtime_error {
 public:
  AppError(AppErrorCode code, const std::string& description, const std::string& source = "")
      : std::runtime_error(description), code_(code), description_(description), source_(source) {}
  AppErrorCode code() const { return code_; }
  // The code's number, as messages show it.
  int number() const { return errorNumber(code_); }
  const std::string& description() const { return description_; }
  const std::string& source() const { return source_; }

 private:
  AppErrorCode code_;
  std::string description_;
  std::string source_;
};

// The standard description of an error code ("Overflow", "Type mismatch", ...).
inline std::string errorDescription(AppErrorCode code) {
  switch (code) {
    case AppErrorCode::Overflow: return "Overflow";
    case AppErrorCode::TypeMismatch: return "Type mismatch";
    case AppErrorCode::FileNotFound: return "File not found";
    case AppErrorCode::PermissionDenied: return "Permission denied";
    case AppErrorCode::PathFileAccess: return "Path/File access error";
    case AppErrorCode::PathNotFound: return "Path not found";
    case AppErrorCode::BadFileFormat: return "Invalid file format";
    case AppErrorCode::Cancel: return "Cancel was selected.";
    default: return "Application-defined or object-defined error";
  }
}

inline AppError makeAppError(AppErrorCode code, const std::string& source = "") {
  return AppError(code, errorDescription(code), source);
}
