// The main window's image list without any window toolkit: one typed
// record per input image, in batch order. Positions count from 0; no two
// rows ever share a path.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// What the list shows of an image besides its path and batch: its size
// and placement, and its shooting data as the metadata gives it.
struct ImageDetails {
  int32_t width = 0;
  int32_t height = 0;
  int32_t xOffset = 0;
  int32_t yOffset = 0;
  std::string aperture;
  std::string shutter;
  std::string focalLength;
  std::string date;
};

struct ImageRow {
  std::string path;     // full path; unique in the list
  int32_t batchId = 0;
  bool checked = true;  // takes part in previews
  ImageDetails details;
};

// The list's columns, in the order the window shows them.
enum class ImageColumn : size_t {
  File,
  Batch,
  Width,
  Height,
  XOffset,
  YOffset,
  Aperture,
  Shutter,
  FocalLength,
  Date,
};
inline constexpr size_t kImageColumnCount = 10;

// The text a column shows for a row (numbers in decimal).
std::string columnText(const ImageRow& row, ImageColumn column);

// What a change did to the list: rows were added, removed or reordered
// (Rows), or the row at a position changed its contents (Row).
enum class ListChange { Rows, Row };

class ImageList {
 public:
  // Called after every change (a window's view follows the list through it).
  std::function<void(ListChange change, size_t position)> onChange;

  size_t count() const { return rows_.size(); }
  // Throws std::out_of_range at or beyond count().
  const ImageRow& row(size_t position) const;
  const std::vector<ImageRow>& rows() const { return rows_; }
  std::optional<size_t> find(const std::string& path) const;

  // Appends a row; false (and nothing added) when its path is listed already.
  bool add(const ImageRow& row);
  // False outside the list.
  bool remove(size_t position);
  void clear();
  // Reorders the rows by less, equal rows keeping their order.
  void sortRows(const std::function<bool(const ImageRow&, const ImageRow&)>& less);
  // Exchanges two rows; false, with nothing changed, outside the list.
  bool swapRows(size_t a, size_t b);

  void setBatchId(size_t position, int32_t batchId);
  void setChecked(size_t position, bool checked);

 private:
  ImageRow& at(size_t position);
  void notify(ListChange change, size_t position = 0);
  std::vector<ImageRow> rows_;
};
