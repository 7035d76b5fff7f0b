// JPEG reading and writing through libjpeg, and the final TIFF-to-JPEG
// conversion of a run's result. Corrupt JPEG data ends the run with
// "Fatal Error: " and libjpeg's message (an EngineError); a JPEG file that
// was being written when that happens is removed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/options/option_table.h"

// Reads the header of a JPEG file: width, height, number of colour
// components (1 grey, 3 colour), and 8 bits per sample. Returns 0, or -1
// when the file cannot be opened (reported as "Cannot open JPEG file:
// <path>"). A CMYK file ends the run with a line that names it.
int probeJpeg(const std::string& path, int& width, int& height, int& components, int& bits);

// Decodes a JPEG file into buffer as 8-bit RGB (3 bytes per pixel), or
// grey (1 byte per pixel) for a grey file, rows top to bottom, no padding.
// Returns 0, or -1 when the file cannot be opened or decodes to another
// number of components. A CMYK file ends the run with a line that names it.
int readJpeg(const std::string& path, void* buffer);

// Writes 8-bit RGB pixels as a baseline JPEG file (progressive coding
// only when progressive is not 0). Returns 0, or -1 when the file cannot
// be created.
int writeJpeg(const std::string& path, const uint8_t* rgbPixels, int width, int height, int quality,
              int progressive);

// How the engine writes a JPEG result.
struct JpegSettings {
  int quality = engineDefault<int>(OptionId::JpegQuality);
};

// Replaces a finished TIFF by a JPEG file of quality settings.quality.
// tiffPath and jpegPath may be the same name. 16-bit samples are scaled to
// 8 bits, alpha is dropped, grey becomes RGB. Any failure is fatal.
void convertTiffToJpeg(const std::string& tiffPath, const std::string& jpegPath,
                       const JpegSettings& settings);

// Compacts interleaved RGBA to RGB in place (byteCount bytes of RGBA data,
// 8 or 16 bits per sample).
void dropAlpha(void* pixels, size_t byteCount, int bitsPerSample);
