// Pixel conversions, region arithmetic and small services used by every
// part of the engine. All failures end the process through fatalError.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/image/pixel.h"

// Converts width x height pixels from layout inBytes to layout outBytes.
// mode 0 forces factor 1, mode 2 divides by factor, other modes multiply.
// Works in place when src == dst (the buffer sized for the wider layout).
void convertPixels(const void* src, int inBytes, int width, int height, void* dst,
                   int outBytes, int factor, int mode);

void rgbToYcc(WorkPixel* pixels, int width, int height);
void yccToRgb(WorkPixel* pixels, int width, int height);
void clampWorkImage(WorkPixel* pixels, size_t count);
// Sets alpha in dst to 65535 (all bits) wherever src alpha is non-zero.
void markAlphaFull(const WorkPixel* src, WorkPixel* dst, size_t count);
// direction 1 adds SIGNED_OFFSET to r, g, b; any other value subtracts it.
void offsetSigned(const WorkPixel* src, int width, int height, WorkPixel* dst, int direction);

void regionCopy(Region& dst, const Region& src);
void regionScale(Region& region, float factor);
int regionCompare(const Region& image, const Region& canvas);
void regionPrint(const Region& region, const char* label);

[[noreturn]] void fatalError(const std::string& message);

void* trackedAlloc(size_t size);
void* trackedCalloc(size_t size);
void trackedFree(void* pointer);

// The engine's private temporary folder, with a trailing '/'.
std::string getTempDir();

std::string cutExtension(const std::string& path);
std::string dotToUnderscore(const std::string& path);
std::string baseName(const std::string& path);
std::string baseNameNoExt(const std::string& path);

void readWholeFile(const std::string& path, void* buffer, size_t length);
bool fileExists(const std::string& path);
void renameOver(const std::string& from, const std::string& to);

int nameChecksum(const std::string& path);
// The input names of the run, in order: makeTempName gives each its own
// files even when two share base name and checksum.
void setRunInputs(const std::vector<std::string>& names);
std::string makeTempName(const std::string& path, const std::string& tag, int number);
std::string makeCacheName(const std::string& path, float scale, float exposure);

float parseDecimal(const char* text);

// Milliseconds on a monotonic clock, the "ticks" handed to printElapsed.
long clockTicks();
// Prints "%s:  Elapsed time=%.2f secs\n" when showTimes is set.
void printElapsed(const char* label, long startTicks, long endTicks);
