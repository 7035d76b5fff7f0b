/*
 * Unpacks LibRaw's version number: the major above bit 16, then one byte each for minor and patch.
 */
#include "frontend/metadata/raw_decoder_version.h"

#include <libraw/libraw.h>

std::string builtinRawDecoderVersion() {
  const int number = LibRaw::versionNumber();
  return "LibRaw " + std::to_string(number >> 16) + "." + std::to_string((number >> 8) & 0xFF) + "." +
         std::to_string(number & 0xFF);
}
