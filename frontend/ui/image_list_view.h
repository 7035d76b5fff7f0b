// The image list's view: rows with multiple selection that accept files
// dropped from a file manager.
#pragma once

#include <cstddef>
#include <vector>

#include <QStringList>
#include <QTreeView>

class ImageListView : public QTreeView {
  Q_OBJECT

 public:
  explicit ImageListView(QWidget* parent = nullptr);

  // Selected rows as positions from 0, ascending.
  std::vector<size_t> selectedPositions() const;
  // Selects exactly these rows (positions from 0).
  void selectPositions(const std::vector<size_t>& positions);

 signals:
  // Local file names of a drop, in drop order.
  void filesDropped(const QStringList& names);

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
};
