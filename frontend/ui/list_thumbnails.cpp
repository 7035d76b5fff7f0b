#include "frontend/ui/list_thumbnails.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QPalette>
#include <QScrollBar>

#include "frontend/batch/image_details.h"
#include "frontend/batch/image_list.h"
#include "frontend/ui/image_list_model.h"
#include "frontend/ui/qt_hooks.h"
#include "frontend/ui/thumbnail_loader.h"

namespace {

// Pictures are decoded at twice the row's size: sharp on a 200 % screen too.
constexpr int kDecodeScale = 2;

// An empty frame the size of a picture, with an optional word in it.
QIcon placeholderIcon(QSize size, const QPalette& palette, const QString& word) {
  QPixmap pixmap(size * kDecodeScale);
  pixmap.setDevicePixelRatio(kDecodeScale);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF frame = QRectF(QPointF(0, 0), QSizeF(size)).adjusted(1.5, 1.5, -1.5, -1.5);
  painter.setPen(QPen(palette.color(QPalette::Mid), 1));
  painter.setBrush(palette.color(QPalette::AlternateBase));
  painter.drawRoundedRect(frame, 3, 3);
  if (!word.isEmpty()) {
    QFont font = painter.font();
    font.setPixelSize(std::max(8, size.height() / 3));
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(palette.color(QPalette::Text));
    painter.drawText(frame, Qt::AlignCenter, word);
  }
  return QIcon(pixmap);
}

}  // namespace

ListThumbnails::ListThumbnails(const ImageList& list, ImageListModel& model, QAbstractItemView& view, QSize iconSize,
                               QObject* parent)
    : QObject(parent),
      list_(list),
      model_(model),
      view_(view),
      iconSize_(iconSize),
      loader_(new ThumbnailLoader(iconSize * kDecodeScale, this)) {
  model_.setPlaceholder(placeholderIcon(iconSize_, view_.palette(), QString()));
  connect(loader_, &ThumbnailLoader::loaded, this, &ListThumbnails::pictureLoaded);
  connect(&model_, &QAbstractItemModel::modelReset, this, &ListThumbnails::listChanged);
  connect(view_.verticalScrollBar(), &QScrollBar::valueChanged, this, &ListThumbnails::visibleRowsChanged);
  listChanged();
}

ListThumbnails::~ListThumbnails() {
  // The loader waits for its running decodes before this object's parts go.
  delete loader_;
  loader_ = nullptr;
}

void ListThumbnails::listChanged() {
  std::vector<std::string> paths;
  paths.reserve(list_.count());
  for (const ImageRow& row : list_.rows()) paths.push_back(row.path);
  model_.forgetThumbnails(queue_.setPaths(paths));
  visibleRowsChanged();
}

void ListThumbnails::visibleRowsChanged() {
  const int rows = model_.rowCount();
  if (rows > 0) {
    const QModelIndex top = view_.indexAt(QPoint(1, 1));
    const QModelIndex bottom = view_.indexAt(QPoint(1, view_.viewport()->height() - 2));
    const int first = top.isValid() ? top.row() : 0;
    const int last = bottom.isValid() ? bottom.row() : rows - 1;
    queue_.setVisibleRows(static_cast<size_t>(first), static_cast<size_t>(last));
  }
  startLoads();
}

void ListThumbnails::startLoads() {
  if (loader_ == nullptr) return;
  for (const std::string& p : queue_.nextToLoad()) loader_->load(toQt(p));
}

void ListThumbnails::pictureLoaded(const QString& path, const QImage& image) {
  const std::string p = fromQt(path);
  queue_.loaded(p, !image.isNull());
  if (image.isNull() && isRawFileName(p)) {
    // A raw file without a preview still tells what it is.
    model_.setThumbnail(p, placeholderIcon(iconSize_, view_.palette(), QStringLiteral("RAW")));
  } else if (!image.isNull()) {
    // Centred in a box of the full size, so every row's name starts at the same place.
    QPixmap pixmap(iconSize_ * kDecodeScale);
    pixmap.fill(Qt::transparent);
    const QImage fitted = image.scaled(pixmap.size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QPainter painter(&pixmap);
    const QRect place(QPoint((pixmap.width() - fitted.width()) / 2, (pixmap.height() - fitted.height()) / 2),
                      fitted.size());
    painter.drawImage(place.topLeft(), fitted);
    // A thin edge: a bright picture on a white row still shows its outline.
    painter.setPen(QPen(view_.palette().color(QPalette::Mid), kDecodeScale));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(place).adjusted(kDecodeScale / 2.0, kDecodeScale / 2.0, -kDecodeScale / 2.0,
                                            -kDecodeScale / 2.0));
    painter.end();
    model_.setThumbnail(p, QIcon(pixmap));
  }
  startLoads();
  if (queue_.idle()) emit allLoaded();
}
