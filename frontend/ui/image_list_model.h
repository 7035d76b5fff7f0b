// The image list as a Qt item model over the core's list rows: ten
// columns, a check box and a small picture in the first. Every change of
// the rows reaches the view through the list's change notice.
#pragma once

#include <map>
#include <string>
#include <vector>

#include <QAbstractTableModel>
#include <QIcon>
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

  // The small picture the row of path shows; ignored for a path not listed.
  void setThumbnail(const std::string& path, const QIcon& icon);
  // Drops the pictures of paths (rows that left the list).
  void forgetThumbnails(const std::vector<std::string>& paths);
  bool hasThumbnail(const std::string& path) const { return thumbnails_.count(path) != 0; }
  // What a row without its own picture shows (keeps the rows' height).
  void setPlaceholder(const QIcon& icon) { placeholder_ = icon; }

 private:
  ImageList& list_;
  std::map<std::string, QIcon> thumbnails_;
  QIcon placeholder_;
};
