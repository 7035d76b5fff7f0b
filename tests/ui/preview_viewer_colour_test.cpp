// The preview viewer shows pictures as a photo viewer would: a picture
// tagged with another colour profile in the display's sRGB, a picture
// stored on its side upright by its Orientation tag.
#include <QColorSpace>
#include <QDir>
#include <QImage>
#include <QImageWriter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "frontend/ui/preview_viewer.h"

namespace {

QImage patch(const QColor& colour, int width = 8, int height = 6) {
  QImage image(width, height, QImage::Format_RGB888);
  image.fill(colour);
  return image;
}

TEST(PreviewViewerColour, AdobeRgbPictureIsShownInSrgb) {
  QTemporaryDir dir;
  const QColor stored(60, 140, 90);
  QImage tagged = patch(stored);
  tagged.setColorSpace(QColorSpace(QColorSpace::AdobeRgb));
  const QString taggedPath = dir.filePath("tagged.png");
  const QString plainPath = dir.filePath("plain.png");
  ASSERT_TRUE(tagged.save(taggedPath));
  ASSERT_TRUE(patch(stored).save(plainPath));

  QImage expected = tagged.convertedToColorSpace(QColorSpace::SRgb);
  PreviewViewer viewer;
  ASSERT_TRUE(viewer.loadPicture(taggedPath));
  const QColor shown = viewer.picture().pixelColor(3, 3);
  EXPECT_EQ(shown, expected.pixelColor(3, 3));
  EXPECT_NE(shown, stored) << "converted, not shown as stored";

  ASSERT_TRUE(viewer.loadPicture(plainPath));
  EXPECT_EQ(viewer.picture().pixelColor(3, 3), stored) << "untagged pictures are shown as they are";
}

TEST(PreviewViewerColour, PictureStoredOnItsSideIsShownUpright) {
  QTemporaryDir dir;
  // A JPEG needs the EXIF block for its orientation: Qt writes it from the
  // image's transformation.
  QImage stored = patch(Qt::gray, 8, 6);
  const QString path = dir.filePath("side.jpg");
  QImageWriter writer(path);
  writer.setTransformation(QImageIOHandler::TransformationRotate90);
  ASSERT_TRUE(writer.write(stored));
  PreviewViewer viewer;
  ASSERT_TRUE(viewer.loadPicture(path));
  EXPECT_EQ(viewer.picture().width(), 6);
  EXPECT_EQ(viewer.picture().height(), 8);
}

}  // namespace
