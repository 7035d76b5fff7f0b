/*
 * Presents the ImageList as a flat table model. The constructor installs the list's onChange hook,
 * and the destructor removes it. A Rows change resets the whole model, and any other change
 * repaints the given row's cells. Cell text comes from columnText, while column 0's check box
 * writes back through setChecked. Column 0's picture comes from a map of thumbnails keyed by path,
 * with a placeholder as the fallback.
 */
#include "frontend/ui/image_list_model.h"

#include "frontend/ui/qt_hooks.h"
#include "frontend/batch/image_list.h"

QStringList ImageListModel::columnCaptions() {
  return {QStringLiteral("Filename"), QStringLiteral("Batch"),    QStringLiteral("Width"),
          QStringLiteral("Height"),   QStringLiteral("X Offset"), QStringLiteral("Y Offset"),
          QStringLiteral("Aperture"), QStringLiteral("Shutter"),  QStringLiteral("Focal Length"),
          QStringLiteral("Date")};
}

ImageListModel::ImageListModel(ImageList& list, QObject* parent) : QAbstractTableModel(parent), list_(list) {
  list_.onChange = [this](ListChange change, size_t position) {
    // Row inserts and removals are not reported one by one; the reset makes views reread the row
    // count and drop their selection.
    if (change == ListChange::Rows) {
      beginResetModel();
      endResetModel();
    } else {
      const int row = static_cast<int>(position);
      emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    }
  };
}

ImageListModel::~ImageListModel() { list_.onChange = nullptr; }

int ImageListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(list_.count());
}

int ImageListModel::columnCount(const QModelIndex& parent) const {
  // The column count is derived from the captions, so it is 10.
  return parent.isValid() ? 0 : static_cast<int>(columnCaptions().size());
}

QVariant ImageListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const ImageRow& row = list_.row(static_cast<size_t>(index.row()));
  const size_t column = static_cast<size_t>(index.column());
  // The tool tip repeats the cell text, so a cut-off cell can be read whole. The column number is
  // cast to ImageColumn, so that enum's order must match the captions.
  if (role == Qt::DisplayRole || role == Qt::ToolTipRole) return toQt(columnText(row, static_cast<ImageColumn>(column)));
  if (role == Qt::CheckStateRole && column == 0) return row.checked ? Qt::Checked : Qt::Unchecked;
  if (role == Qt::DecorationRole && column == 0) {
    auto it = thumbnails_.find(row.path);
    // Keying by path rather than row lets a picture stay with its file when rows move after a
    // reset.
    if (it != thumbnails_.end()) return it->second;
    // With no placeholder set, the cell shows no picture.
    return placeholder_.isNull() ? QVariant() : QVariant(placeholder_);
  }
  return {};
}

void ImageListModel::setThumbnail(const std::string& path, const QIcon& icon) {
  const std::optional<size_t> position = list_.find(path);
  // Paths not in the list are ignored, so the map holds only listed rows.
  if (!position) return;
  thumbnails_[path] = icon;
  const QModelIndex cell = index(static_cast<int>(*position), 0);
  // Only the decoration role is reported, so views refresh just the picture.
  emit dataChanged(cell, cell, {Qt::DecorationRole});
}

void ImageListModel::forgetThumbnails(const std::vector<std::string>& paths) {
  // Emits nothing, since the rows concerned are already gone.
  for (const std::string& p : paths) thumbnails_.erase(p);
}

QVariant ImageListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < columnCount())
    return columnCaptions().at(section);
  return QAbstractTableModel::headerData(section, orientation, role);
}

bool ImageListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!index.isValid() || index.column() != 0 || role != Qt::CheckStateRole) return false;
  // No dataChanged is emitted here; true is returned for any value on column 0.
  list_.setChecked(static_cast<size_t>(index.row()),
                   static_cast<Qt::CheckState>(value.toInt()) == Qt::Checked);
  return true;
}

Qt::ItemFlags ImageListModel::flags(const QModelIndex& index) const {
  Qt::ItemFlags f = QAbstractTableModel::flags(index);
  // Only the first column gets a check box.
  if (index.isValid() && index.column() == 0) f |= Qt::ItemIsUserCheckable;
  return f;
}
