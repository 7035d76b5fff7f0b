/*
 * Paints the program icon with QPainter and gathers it at six sizes into one QIcon.
 */
#include "frontend/ui/app_icon.h"

#include <QPainter>
#include <QPixmap>

namespace {

// The same drawing as the shipped orvanepro.svg, on a 64 x 64 grid.
QPixmap drawIcon(int size) {
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  // The scale maps the 64-unit grid onto the pixmap; for example, size 16 gives a factor of 0.25,
  // so the rectangle at x 14 starts at 3.5 pixels.
  p.scale(size / 64.0, size / 64.0);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0x1f, 0x2a, 0x44));
  p.drawRoundedRect(QRectF(14, 6, 44, 34), 4, 4);
  p.setBrush(QColor(0x4a, 0x6f, 0xb5));
  p.drawRoundedRect(QRectF(10, 14, 44, 34), 4, 4);
  p.setBrush(QColor(0xf2, 0xb1, 0x3c));
  p.drawRoundedRect(QRectF(6, 22, 44, 34), 4, 4);
  p.setBrush(QColor(0xff, 0xf4, 0xd6));
  p.drawEllipse(QPointF(28, 39), 10, 10);
  p.setBrush(QColor(0x1f, 0x2a, 0x44));
  p.drawEllipse(QPointF(28, 39), 5, 5);
  return pixmap;
}

}  // namespace

QIcon orvaneIcon() {
  QIcon icon;
  // Each size is painted on its own rather than scaled from one pixmap, and QIcon picks the
  // nearest size for a request.
  for (int size : {16, 32, 48, 64, 128, 256}) icon.addPixmap(drawIcon(size));
  return icon;
}
