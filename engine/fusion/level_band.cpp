/*
 * Fills one level's band buffers for every image and turns each image's weight maps into combined
 * weights. Rows come either from a pyramid kept in memory or from the image's level files.
 * BandSource is built once per level: each file image gets a place among the direct readers, and
 * each kept image is marked -1, which both readers check per image. readBandRows reads many rows
 * per image on the calling thread. readBandByImage reads scanline by scanline and splits the
 * images over threads; each image writes only its own band rows and map rows. Both end in combine,
 * which applies the focus map or the weighted map mix, then ghost removal.
 */
#include "engine/fusion/level_band.h"

#include <memory>
#include <string>

#include "engine/base/fatal_error.h"
#include "engine/base/parallel_rows.h"
#include "engine/fusion/weight_maps.h"
#include "engine/imaging/pixel_convert.h"
#include "engine/io/tiff_io.h"

// Band buffers hold rows of width x pixelBytes, so every check must pass before any row is read; a
// tiled file or one with wider scanlines would overrun them. On a mismatch the handle is closed
// before the fatal error.
TIFF* openLevelFile(const std::string& path, int width, int height, int pixelBytes) {
  TIFF* handle = openTrackedTiff(path, "r");
  uint32_t w = 0, h = 0;
  TIFFGetField(handle, TIFFTAG_IMAGEWIDTH, &w);
  TIFFGetField(handle, TIFFTAG_IMAGELENGTH, &h);
  const bool fits = w == static_cast<uint32_t>(width) && h == static_cast<uint32_t>(height) &&
                    !TIFFIsTiled(handle) && tiffPixelBytes(handle) == pixelBytes &&
                    TIFFScanlineSize64(handle) ==
                        static_cast<uint64_t>(width) * static_cast<uint64_t>(pixelBytes);
  if (!fits) {
    closeTrackedTiff(handle);
    fatalError("Level file " + path + " does not match a " + std::to_string(width) + " x " +
               std::to_string(height) + " level");
  }
  return handle;
}

BandSource::BandSource(const std::vector<ImageFiles>& f,
                       const std::vector<const StoredPyramid*>& s, const float* weights,
                       int w, int l, int space, bool contrastFromLevel_,
                       const GhostWeights* ghostWeights)
    : files(f), stored(s), kindWeight(weights), width(w), level(l), colorspace(space),
      contrastFromLevel(contrastFromLevel_), ghosts(ghostWeights) {
  // Assumes stored has at least as many entries as files. Kept images get no readers; each file
  // image's readers go at the next free index, and fileIndex maps the image number to it.
  for (size_t i = 0; i < files.size(); ++i) {
    if (stored[i] != nullptr) {
      fileIndex.push_back(-1);
      continue;
    }
    const ImageFiles& image = files[i];
    fileIndex.push_back(static_cast<int>(laplacian.size()));
    laplacian.emplace_back(image.laplacian);
    // direct stays true only while every file image's Laplacian and map readers report available.
    direct = direct && laplacian.back().available();
    maps.emplace_back();
    for (TIFF* map : image.maps) {
      // Null map files are skipped, so maps[f] lists only the kinds in use, in kind order;
      // readBandRows walks them with a counter in that same order.
      if (map == nullptr) continue;
      maps.back().emplace_back(map);
      direct = direct && maps.back().back().available();
    }
  }
}

void BandSource::readKept(int image, int first, int count, WorkPixel* lap, uint16_t* weights,
                          uint16_t* contrastRows) const {
  const StoredPyramid& kept = *stored[static_cast<size_t>(image)];
  const int pixels = count * width;
  kept.readLaplacianRows(level, first, count, lap);
  // Brings the kept rows into the form the level files hold, before contrast weights are made from
  // them.
  offsetSigned(lap, pixels, 1, lap, 1);
  const uint16_t* map[MAP_KINDS] = {nullptr, nullptr, nullptr};
  for (int kind = 0; kind < MAP_KINDS; ++kind) {
    // The negated comparison skips a NaN weight just like zero or a negative one; a skipped kind
    // keeps a null map.
    if (!(kindWeight[kind] > 0.0f)) continue;
    // Contrast is never looked up in the store; it is recomputed from these level rows into
    // contrastRows.
    if (kind == WEIGHT_CONTRAST) {
      contrastWeightsOfStored(lap, static_cast<size_t>(pixels), contrastRows, colorspace);
      map[kind] = contrastRows;
      continue;
    }
    map[kind] = kept.mapRows(kind, level, first);
    if (map[kind] == nullptr)
      fatalError("Weight map " + std::string(weightMapTag(kind)) + " of level " +
                 std::to_string(level) + " was not kept");
  }
  combine(image, first, count, map, weights);
}

void BandSource::combine(int image, int first, int rows, const uint16_t* const* map,
                         uint16_t* weights) const {
  // A focus map replaces the mixed map weights entirely, but ghost removal below still scales
  // either result.
  if (focus != nullptr)
    focus->apply(image, level, first, rows, weights);
  else
    combineWeights(map[WEIGHT_CONTRAST], kindWeight[WEIGHT_CONTRAST], map[WEIGHT_EXPOSURE],
                   kindWeight[WEIGHT_EXPOSURE], map[WEIGHT_SATURATION],
                   kindWeight[WEIGHT_SATURATION], rows * width, weights);
  // Ghost removal: a frame's weights where it shows moving content are
  // taken down by its consistency, here and nowhere else.
  if (ghosts != nullptr) ghosts->apply(image, level, first, rows, weights);
}

void readBandRows(const BandSource& source, LevelBands& band, int bandRow, int levelRow,
                  int rows, uint16_t* mapRows) {
  const int images = static_cast<int>(source.files.size());
  const auto first = static_cast<uint32_t>(levelRow);
  const auto n = static_cast<uint32_t>(rows);
  const size_t count = static_cast<size_t>(n) * static_cast<size_t>(source.width);
  for (int i = 0; i < images; ++i) {
    const int f = source.fileIndex[static_cast<size_t>(i)];
    // Kept images use mapRows only as contrast scratch, which needs rows x width entries.
    if (f < 0) {
      source.readKept(i, levelRow, rows, band.lap(i, bandRow), band.weights(i, bandRow), mapRows);
      continue;
    }
    source.laplacian[f].read(first, n, band.lap(i, bandRow));
    const uint16_t* map[MAP_KINDS] = {nullptr, nullptr, nullptr};
    size_t next = 0;
    for (int kind = 0; kind < MAP_KINDS; ++kind) {
      if (source.files[i].maps[kind] == nullptr) continue;
      // Each kind has its own slice of count values: with 4 rows of width 100, count is 400 and
      // kind 2 starts at 800.
      uint16_t* rowsOfKind = mapRows + static_cast<size_t>(kind) * count;
      source.maps[f][next++].read(first, n, rowsOfKind);
      map[kind] = rowsOfKind;
    }
    // Made after the map reads, so it overwrites any contrast map read from file in the same
    // slice.
    if (source.makesContrast()) {
      uint16_t* contrast = mapRows + static_cast<size_t>(WEIGHT_CONTRAST) * count;
      contrastWeightsOfStored(band.lap(i, bandRow), count, contrast, source.colorspace);
      map[WEIGHT_CONTRAST] = contrast;
    }
    source.combine(i, levelRow, rows, map, band.weights(i, bandRow));
  }
}

void readBandByImage(const BandSource& source, LevelBands& band, int top, int rows) {
  const int images = static_cast<int>(source.files.size());
  const int width = source.width;
  // Splits image indices, not rows, into ranges handled in parallel; each image touches only its
  // own band rows and map rows.
  forRowRanges(images, static_cast<size_t>(rows) * static_cast<size_t>(width),
               [&](int firstImage, int endImage) {
    for (int i = firstImage; i < endImage; ++i) {
      if (source.fileIndex[static_cast<size_t>(i)] < 0) {
        // Each kept image gets its own contrast scratch here, so no two threads share one buffer.
        const auto contrastRows = std::make_unique_for_overwrite<uint16_t[]>(
            static_cast<size_t>(rows) * static_cast<size_t>(width));
        source.readKept(i, top, rows, band.lap(i, 0), band.weights(i, 0), contrastRows.get());
        continue;
      }
      const ImageFiles& files = source.files[i];
      for (int r = 0; r < rows; ++r)
        readScanlineOrFail(files.laplacian, band.lap(i, r), static_cast<uint32_t>(top + r));
      // Maps go one row at a time into the image's single row per kind, so weights are combined a
      // row at a time with rows = 1.
      for (int r = 0; r < rows; ++r) {
        const uint16_t* map[MAP_KINDS] = {nullptr, nullptr, nullptr};
        for (int kind = 0; kind < MAP_KINDS; ++kind) {
          if (files.maps[kind] == nullptr) continue;
          readScanlineOrFail(files.maps[kind], band.mapRow(i, kind),
                             static_cast<uint32_t>(top + r));
          map[kind] = band.mapRow(i, kind);
        }
        if (source.makesContrast()) {
          uint16_t* contrast = band.mapRow(i, WEIGHT_CONTRAST);
          contrastWeightsOfStored(band.lap(i, r), static_cast<size_t>(width), contrast,
                                  source.colorspace);
          map[WEIGHT_CONTRAST] = contrast;
        }
        source.combine(i, top + r, 1, map, band.weights(i, r));
      }
    }
  });
}
