// A plain model of a report-style list with check boxes: rows with a unique
// key, a text (first column), sub-item texts (further columns) and a check
// mark. Positions are 1-based like the list control's. No two rows ever
// share a key.
#pragma once

#include <functional>
#include <string>
#include <vector>

struct ListRow {
  std::string key;
  std::string text;
  std::vector<std::string> subItems;  // subItems[0] is sub-item 1
  bool checked = false;
};

// What a change did to the list: the rows were added, removed or
// reordered (Rows), or the row at position changed its contents (Row).
enum class ListChange { Rows, Row };

class ListRowModel {
 public:
  // Called after every change (a window's view follows the list through it).
  std::function<void(ListChange change, size_t position)> onChange;

  size_t count() const { return rows_.size(); }
  // Row at 1-based position; throws std::out_of_range outside 1..count().
  const ListRow& row(size_t position) const;
  // 1-based position of the row with that key, 0 when there is none.
  size_t findKey(const std::string& key) const;
  // Appends a row; false (and nothing added) when the key is already used.
  bool add(const ListRow& row);
  // Removes the row at position; false outside 1..count().
  bool remove(size_t position);
  void clear();
  // Reorders the rows by less, equal rows keeping their order.
  void sortRows(const std::function<bool(const ListRow&, const ListRow&)>& less);

  // Changes a row's key; throws std::invalid_argument when another row has it.
  void setKey(size_t position, const std::string& key);
  void setText(size_t position, const std::string& text);
  void setSubItem(size_t position, size_t subItem, const std::string& text);  // 1-based sub-item
  void setChecked(size_t position, bool checked);
  const std::vector<ListRow>& rows() const { return rows_; }

 private:
  ListRow& at(size_t position);
  void notify(ListChange change, size_t position = 0);
  std::vector<ListRow> rows_;
};
