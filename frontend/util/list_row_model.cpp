/*
 * Keeps the rows in a vector indexed from 0, while every public method takes 1-based positions and
 * converts with position - 1. Each change calls notify after it is made, and notify calls onChange
 * if it is set; list-wide changes pass position 0. add and setKey both check findKey first, so no
 * two rows get the same key.
 */
#include "frontend/util/list_row_model.h"

#include <algorithm>
#include <stdexcept>

const ListRow& ListRowModel::row(size_t position) const {
  if (position < 1 || position > rows_.size()) throw std::out_of_range("list row position");
  return rows_[position - 1];
}

ListRow& ListRowModel::at(size_t position) {
  if (position < 1 || position > rows_.size()) throw std::out_of_range("list row position");
  return rows_[position - 1];
}

// Linear scan that returns i + 1, so 0 can mean "not found": a key held by the first row gives 1.
size_t ListRowModel::findKey(const std::string& key) const {
  for (size_t i = 0; i < rows_.size(); ++i)
    if (rows_[i].key == key) return i + 1;
  return 0;
}

bool ListRowModel::add(const ListRow& row) {
  if (findKey(row.key) != 0) return false;
  rows_.push_back(row);
  notify(ListChange::Rows);
  return true;
}

bool ListRowModel::remove(size_t position) {
  if (position < 1 || position > rows_.size()) return false;
  rows_.erase(rows_.begin() + static_cast<long>(position - 1));
  notify(ListChange::Rows);
  return true;
}

void ListRowModel::setKey(size_t position, const std::string& key) {
  ListRow& r = at(position);
  size_t other = findKey(key);
  // A row may be given its own key again, because findKey then returns the same position.
  if (other != 0 && other != position) throw std::invalid_argument("key is not unique in the list: " + key);
  r.key = key;
  notify(ListChange::Row, position);
}

void ListRowModel::setText(size_t position, const std::string& text) {
  at(position).text = text;
  notify(ListChange::Row, position);
}

void ListRowModel::setSubItem(size_t position, size_t subItem, const std::string& text) {
  ListRow& r = at(position);
  if (subItem < 1) throw std::out_of_range("sub-item index");
  // Sub-items in between are filled with empty texts: setting sub-item 3 on a row with one
  // sub-item leaves three, the second empty.
  if (r.subItems.size() < subItem) r.subItems.resize(subItem);
  r.subItems[subItem - 1] = text;
  notify(ListChange::Row, position);
}

void ListRowModel::setChecked(size_t position, bool checked) {
  at(position).checked = checked;
  notify(ListChange::Row, position);
}

void ListRowModel::clear() {
  rows_.clear();
  notify(ListChange::Rows);
}

void ListRowModel::sortRows(const std::function<bool(const ListRow&, const ListRow&)>& less) {
  std::stable_sort(rows_.begin(), rows_.end(), less);
  notify(ListChange::Rows);
}

void ListRowModel::notify(ListChange change, size_t position) {
  if (onChange) onChange(change, position);
}
