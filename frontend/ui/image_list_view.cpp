/*
 * A tree view set up as a flat table with extended row selection that accepts drops of local files
 * only. Drag enter and drag move accept whenever the data carries at least one local file URL. A
 * drop emits filesDropped with those names and leaves adding them to the receiver.
 * selectedPositions and selectPositions translate between the selection model and 0-based row
 * numbers.
 */
#include "frontend/ui/image_list_view.h"

#include <algorithm>

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMimeData>
#include <QUrl>

namespace {

QStringList localFiles(const QMimeData* mime) {
  QStringList names;
  if (mime == nullptr || !mime->hasUrls()) return names;
  // Non-local URLs are skipped, so a mixed drop passes only the local files.
  for (const QUrl& url : mime->urls())
    if (url.isLocalFile()) names << url.toLocalFile();
  return names;
}

}  // namespace

ImageListView::ImageListView(QWidget* parent) : QTreeView(parent) {
  setRootIsDecorated(false);
  setUniformRowHeights(true);
  setAllColumnsShowFocus(true);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setAcceptDrops(true);
  setDropIndicatorShown(false);
  // DropOnly: rows cannot be dragged out, and dropEvent is overridden, so the view never moves
  // rows itself.
  setDragDropMode(QAbstractItemView::DropOnly);
  header()->setSectionsClickable(true);
  header()->setSortIndicatorShown(false);
}

std::vector<size_t> ImageListView::selectedPositions() const {
  std::vector<size_t> rows;
  if (selectionModel() == nullptr) return rows;
  // selectedRows gives one index per fully selected row in selection order, hence the sort.
  for (const QModelIndex& i : selectionModel()->selectedRows()) rows.push_back(static_cast<size_t>(i.row()));
  std::sort(rows.begin(), rows.end());
  return rows;
}

void ImageListView::selectPositions(const std::vector<size_t>& positions) {
  if (selectionModel() == nullptr || model() == nullptr) return;
  QItemSelection selection;
  for (size_t p : positions) {
    QModelIndex first = model()->index(static_cast<int>(p), 0);
    // Selecting from the first to the last column covers the whole row.
    QModelIndex last = model()->index(static_cast<int>(p), model()->columnCount() - 1);
    // A position past the end yields an invalid index and is skipped.
    if (first.isValid()) selection.select(first, last);
  }
  // ClearAndSelect drops the previous selection, so empty positions leave nothing selected.
  selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
  if (!positions.empty())
    selectionModel()->setCurrentIndex(model()->index(static_cast<int>(positions.front()), 0),
                                      QItemSelectionModel::NoUpdate);
}

void ImageListView::dragEnterEvent(QDragEnterEvent* event) {
  if (!localFiles(event->mimeData()).isEmpty()) event->acceptProposedAction();
  else event->ignore();
}

void ImageListView::dragMoveEvent(QDragMoveEvent* event) {
  // Move events must be accepted too, or the drop is refused once the pointer moves.
  if (!localFiles(event->mimeData()).isEmpty()) event->acceptProposedAction();
  else event->ignore();
}

void ImageListView::dropEvent(QDropEvent* event) {
  const QStringList names = localFiles(event->mimeData());
  if (names.isEmpty()) {
    event->ignore();
    return;
  }
  event->acceptProposedAction();
  emit filesDropped(names);
}
