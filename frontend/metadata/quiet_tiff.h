// libtiff reports through process-wide handlers; a check or a read made
// by the window program must not print. Silences both while it lives.
#pragma once

#include <tiffio.h>

class QuietTiff {
 public:
  QuietTiff() : errors_(TIFFSetErrorHandler(nullptr)), warnings_(TIFFSetWarningHandler(nullptr)) {}
  ~QuietTiff() {
    TIFFSetErrorHandler(errors_);
    TIFFSetWarningHandler(warnings_);
  }
  QuietTiff(const QuietTiff&) = delete;
  QuietTiff& operator=(const QuietTiff&) = delete;

 private:
  TIFFErrorHandler errors_;
  TIFFErrorHandler warnings_;
};
