/*
 * Keeps the rows in a vector and reports each change through onChange after it is made, so a view
 * reading the list in the callback sees the new state. Whole-list changes (add, remove, clear,
 * sort) report Rows with position 0. An edit of one row reports Row with its position, and a swap
 * reports both rows. Only add guards path uniqueness; no other operation changes a path.
 */
#include "frontend/batch/image_list.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

std::string columnText(const ImageRow& row, ImageColumn column) {
  const ImageDetails& d = row.details;
  switch (column) {
    case ImageColumn::File: return row.path;
    case ImageColumn::Batch: return std::to_string(row.batchId);
    case ImageColumn::Width: return std::to_string(d.width);
    case ImageColumn::Height: return std::to_string(d.height);
    case ImageColumn::XOffset: return std::to_string(d.xOffset);
    case ImageColumn::YOffset: return std::to_string(d.yOffset);
    case ImageColumn::Aperture: return d.aperture;
    case ImageColumn::Shutter: return d.shutter;
    case ImageColumn::FocalLength: return d.focalLength;
    case ImageColumn::Date: return d.date;
  }
  // Reached only for a value outside the enumerators, such as one cast from a number; it gives
  // empty text.
  return {};
}

const ImageRow& ImageList::row(size_t position) const {
  if (position >= rows_.size()) throw std::out_of_range("image list position");
  return rows_[position];
}

ImageRow& ImageList::at(size_t position) {
  if (position >= rows_.size()) throw std::out_of_range("image list position");
  return rows_[position];
}

// This is a linear search, so adding n rows one at a time costs on the order of n squared path
// compares.
std::optional<size_t> ImageList::find(const std::string& path) const {
  for (size_t i = 0; i < rows_.size(); ++i)
    if (rows_[i].path == path) return i;
  return std::nullopt;
}

bool ImageList::add(const ImageRow& row) {
  if (find(row.path)) return false;
  rows_.push_back(row);
  notify(ListChange::Rows);
  return true;
}

bool ImageList::remove(size_t position) {
  if (position >= rows_.size()) return false;
  // The cast is needed because iterator arithmetic takes a signed offset.
  rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(position));
  notify(ListChange::Rows);
  return true;
}

void ImageList::clear() {
  rows_.clear();
  notify(ListChange::Rows);
}

void ImageList::sortRows(const std::function<bool(const ImageRow&, const ImageRow&)>& less) {
  // stable_sort keeps rows that compare equal in their current order, as the header promises.
  std::stable_sort(rows_.begin(), rows_.end(), less);
  notify(ListChange::Rows);
}

bool ImageList::swapRows(size_t a, size_t b) {
  if (a >= rows_.size() || b >= rows_.size()) return false;
  // Equal positions count as success but change nothing and send no notification.
  if (a == b) return true;
  std::swap(rows_[a], rows_[b]);
  notify(ListChange::Row, a);
  notify(ListChange::Row, b);
  return true;
}

void ImageList::setBatchId(size_t position, int32_t batchId) {
  // at throws std::out_of_range before anything is changed or notified.
  at(position).batchId = batchId;
  notify(ListChange::Row, position);
}

void ImageList::setChecked(size_t position, bool checked) {
  at(position).checked = checked;
  notify(ListChange::Row, position);
}

void ImageList::notify(ListChange change, size_t position) {
  if (onChange) onChange(change, position);
}
