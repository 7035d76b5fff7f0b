// Size and shooting data of camera raw files, asked of the engine, which
// echoes the raw converter's identification lines for "--info".
#pragma once

#include <cstdint>
#include <string>

#include "frontend/engine_client/process_runner.h"

class RawUtils {
 public:
  // Sets dcrawLocation (the converter beside the program, else empty: the
  // engine's built-in decoder) and orvaneLocation (the engine beside the
  // program).
  RawUtils();

  int32_t width = 0;
  int32_t height = 0;
  std::string aperture;     // f/8.0
  std::string shutter;      // 1/200.0 (no unit)
  std::string focalLength;  // 50.0 mm
  std::string timestamp;
  std::string stdoutLog;    // engine output of the last query
  std::string dcrawLocation;
  std::string orvaneLocation;
  std::string launchDirectory;  // folder the engine runs in; empty: program folder

  bool isDCRawInstalled() const;
  // True when no outside converter is chosen and the engine decodes itself.
  bool usesBuiltinDecoder() const { return dcrawLocation.empty(); }
  // Queries the engine and fills the fields; false when nothing could be
  // queried (a chosen converter or the file missing).
  bool readRawMetadata(const std::string& rawFile);
  // Fills the fields from stdoutLog.
  void parseStdout();
  void procListener_stdOutArrived(const std::string& message) { stdoutLog += message; }
};
