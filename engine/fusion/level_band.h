// The band of rows that the level combination works on: the level files
// of every image, the band buffers, and their reading.
#pragma once

#include <tiffio.h>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "engine/base/tracked_alloc.h"
#include "engine/fusion/focus_weights.h"
#include "engine/fusion/ghost_weights.h"
#include "engine/fusion/level_store.h"
#include "engine/fusion/weight_maps.h"
#include "engine/imaging/pixel.h"
#include "engine/io/tiff_direct_rows.h"

constexpr int MAP_KINDS = 3;

// The level files of one image that this level reads.
struct ImageFiles {
  TIFF* laplacian = nullptr;
  TIFF* maps[MAP_KINDS] = {nullptr, nullptr, nullptr};  // by WeightMapKind
};

// Opens a level file and makes sure its rows fit the band buffers, so a
// stale or foreign file can never write past them.
TIFF* openLevelFile(const std::string& path, int width, int height, int pixelBytes);

// Band buffers of one level: n x rows x width Laplacian pixels (as stored,
// offset included) and combined weights, and per image one row per weight
// map kind (images are read in parallel).
class LevelBands {
 public:
  LevelBands(int images, int width, int rows)
      : images_(images), width_(width), rows_(rows),
        lap_(static_cast<WorkPixel*>(trackedAlloc(bandPixels() * sizeof(WorkPixel)))),
        weights_(static_cast<uint16_t*>(trackedAlloc(bandPixels() * sizeof(uint16_t)))),
        mapRows_(static_cast<uint16_t*>(trackedAlloc(static_cast<size_t>(images) * MAP_KINDS *
                                                     static_cast<size_t>(width) *
                                                     sizeof(uint16_t)))) {}
  ~LevelBands() {
    // An error on its way to main ends the run: the buffers go with the
    // process, and -dm traces no release after the failure.
    if (std::uncaught_exceptions() > 0) return;
    trackedFree(lap_);
    trackedFree(weights_);
    trackedFree(mapRows_);
  }
  LevelBands(const LevelBands&) = delete;
  LevelBands& operator=(const LevelBands&) = delete;

  WorkPixel* lap(int image, int row) { return lap_ + offset(image, row); }
  uint16_t* weights(int image, int row) { return weights_ + offset(image, row); }
  uint16_t* mapRow(int image, int kind) {
    return mapRows_ + (static_cast<size_t>(image) * MAP_KINDS + static_cast<size_t>(kind)) *
                          static_cast<size_t>(width_);
  }

 private:
  size_t bandPixels() const {
    return static_cast<size_t>(images_) * static_cast<size_t>(rows_) *
           static_cast<size_t>(width_);
  }
  size_t offset(int image, int row) const {
    return (static_cast<size_t>(image) * static_cast<size_t>(rows_) + static_cast<size_t>(row)) *
           static_cast<size_t>(width_);
  }
  int images_, width_, rows_;
  WorkPixel* lap_;
  uint16_t* weights_;
  uint16_t* mapRows_;
};

// What the band reading needs: per image either its levels kept in
// memory or its open files, the files' direct readers when every file
// allows them, and the weights of the map kinds.
struct BandSource {
  const std::vector<ImageFiles>& files;
  const std::vector<const StoredPyramid*>& stored;  // by image; null: files
  std::vector<TiffDirectRows> laplacian;             // images read from files, in order
  std::vector<std::vector<TiffDirectRows>> maps;     // the same, the kinds in use in order
  std::vector<int> fileIndex;                        // by image: its place above, or -1
  bool direct = true;
  const float* kindWeight;
  int width;
  int level;
  int colorspace;
  bool contrastFromLevel;  // images read from files: contrast made from their level rows
  const GhostWeights* ghosts;  // ghost removal's consistency; null when off
  const FocusWeights* focus = nullptr;  // a focus stack's decision map; null when off

  BandSource(const std::vector<ImageFiles>& f, const std::vector<const StoredPyramid*>& s,
             const float* weights, int w, int level, int colorspace, bool contrastFromLevel,
             const GhostWeights* ghosts = nullptr);
  // Whether the contrast rows of file images are made from their level rows.
  bool makesContrast() const { return contrastFromLevel && kindWeight[WEIGHT_CONTRAST] > 0.0f; }
  // The combined weights of an image's level rows first..first+rows-1
  // from the rows of each map kind.
  void combine(int image, int first, int rows, const uint16_t* const* map,
               uint16_t* weights) const;
  // Rows first..first+count-1 of a kept image as the level files would
  // give them (offset added), with their combined weights; contrastRows
  // has room for count rows of the level.
  void readKept(int image, int first, int count, WorkPixel* lap, uint16_t* weights,
                uint16_t* contrastRows) const;
};

// Reads level rows levelRow..levelRow+rows-1 of every image into band rows
// bandRow.., with their combined weights, on the calling thread. Only for
// sources that are read directly (kept levels, files read by offset), which
// any thread may read at any row. mapRows: scratch room for MAP_KINDS x
// rows x width weights, read before they are used.
void readBandRows(const BandSource& source, LevelBands& band, int bandRow, int levelRow,
                  int rows, uint16_t* mapRows);
// Reads rows top..top+rows-1 of every image into the band, with their
// combined weights, for sources that libtiff must read: a file is read from
// one thread only, so the images are split over the cores.
void readBandByImage(const BandSource& source, LevelBands& band, int top, int rows);
