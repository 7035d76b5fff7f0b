// Embedded ICC colour profiles of input files (TIFF tag 34675, JPEG APP2
// markers) and conversion of pixels between two RGB profiles.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using IccProfile = std::vector<uint8_t>;

// The profile embedded in a TIFF or JPEG file; empty when there is none
// (or the file is of another kind). Never throws.
IccProfile readIccProfile(const std::string& path);

// True when profile parses as an RGB colour profile that can take part in
// a conversion.
bool isUsableRgbProfile(const IccProfile& profile);

// Converts count pixels of layout pixelBytes (3 or 4: 8-bit RGB(A); 6 or 8:
// 16-bit RGB(A); alpha kept) in place from one profile to another; an
// empty profile stands for sRGB. Grey layouts are left as they are.
// Returns false when no conversion between the two could be made.
bool convertColours(void* pixels, size_t count, int pixelBytes, const IccProfile& from,
                    const IccProfile& to);
