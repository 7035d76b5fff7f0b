// The image list as a Qt item model over the core's list rows: ten
// columns, a check box in the first. Every change of the rows reaches the
// view through the list's change notice.
#pragma once

#include <QAbstractTableModel>
#include <QStringList>

class ImageList;

class ImageListModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  explicit ImageListModel(ImageList& list, QObject* parent = nullptr);
  ~ImageListModel() override;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

  // Column captions, in order.
  static QStringList columnCaptions();

 private:
  ImageList& list_;
};
