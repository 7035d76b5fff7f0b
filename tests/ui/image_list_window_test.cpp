// The main window's image list as a photographer uses it: small pictures
// that arrive while the window keeps working, the keys of the list, the
// sort indicator, and a window that opens as it was left.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QIcon>
#include <QImage>
#include <QTest>
#include <QTimer>

#include "frontend/ui/image_list_model.h"
#include "frontend/ui/image_list_view.h"
#include "frontend/ui/list_thumbnails.h"
#include "frontend/ui/thumbnail_loader.h"
#include "tests/ui/window_fixture.h"

namespace {

// This fixture writes one-colour JPEG and TIFF files into the files folder. It reads the list's
// order of paths and samples each row's thumbnail icon to check its colour.
class ImageListWindow : public WindowTest {
 protected:
  // A JPEG of one colour, written by Qt's own writer.
  std::string jpeg(const std::string& name, QColor colour, int width = 600, int height = 400) {
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(colour);
    const std::string path = files_.file(name);
    // EXPECT is used here because ASSERT returns void and cannot be used in a function that
    // returns a path.
    EXPECT_TRUE(picture.save(toQt(path), "JPG", 90));
    return path;
  }
  // A TIFF of one colour.
  std::string tiff(const std::string& name, std::array<int, 3> rgb, int width = 600, int height = 400) {
    const std::string path = files_.file(name);
    // The pixel callback ignores its coordinates, so every pixel gets the same rgb.
    testsupport::writeFile(path, metafix::rgbTiff(width, height, [rgb](int, int) { return rgb; }));
    return path;
  }

  void showActive() {
    window_->show();
    window_->activateWindow();
    // The window must be active for the key clicks that follow to reach the focused list view.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    window_->listView().setFocus();
  }

  std::vector<std::string> paths() const {
    std::vector<std::string> p;
    for (const ImageRow& r : window_->list().rows()) p.push_back(r.path);
    return p;
  }

  QIcon decoration(int row) {
    return window_->listView().model()->index(row, 0).data(Qt::DecorationRole).value<QIcon>();
  }

  // The colour in the middle of a row's picture.
  QColor thumbnailCentre(int row) {
    // The icon is drawn at 96 by 64 and sampled at its centre, away from any border or empty
    // margin around the picture.
    const QImage picture = decoration(row).pixmap(QSize(96, 64)).toImage();
    return picture.pixelColor(picture.width() / 2, picture.height() / 2);
  }

  static bool near(QColor a, QColor b) {
    // Each channel may differ by up to 11, which absorbs JPEG and scaling error. For example, 220
    // against 209 passes, but 220 against 208 fails.
    return std::abs(a.red() - b.red()) < 12 && std::abs(a.green() - b.green()) < 12 &&
           std::abs(a.blue() - b.blue()) < 12;
  }
};

TEST_F(ImageListWindow, ThumbnailsOfJpegAndTiffRowsArriveWhileTheWindowKeepsWorking) {
  QStringList names;
  // 25 JPEGs and 25 TIFFs, interleaved, give 50 rows.
  for (int i = 0; i < 25; ++i) {
    names << toQt(jpeg("j" + std::to_string(100 + i) + ".jpg", QColor(220, 40, 30)));
    names << toQt(tiff("t" + std::to_string(100 + i) + ".tif", {30, 60, 210}));
  }
  window_->show();
  window_->addFiles(names);
  ASSERT_EQ(window_->list().count(), 50u);
  ASSERT_TRUE(boxes_.texts.empty()) << boxes_.texts.front();
  // Adding returned before the pictures were decoded: they follow.
  EXPECT_FALSE(window_->thumbnails().idle());

  int ticksWhileLoading = 0;
  QTimer ticker;
  // A 2 ms ticker counts loop turns while loading; more than three shows that decoding did not
  // block the event loop.
  ticker.setInterval(2);
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    if (!window_->thumbnails().idle()) ++ticksWhileLoading;
  });
  ticker.start();
  ASSERT_TRUE(QTest::qWaitFor([this] { return window_->thumbnails().idle(); }, 60000));
  EXPECT_GT(ticksWhileLoading, 3) << "the event loop kept turning during the decoding";

  for (int row = 0; row < 50; ++row) {
    const std::string& path = window_->list().row(static_cast<size_t>(row)).path;
    EXPECT_EQ(window_->thumbnails().queue().state(path), ThumbnailState::Ready) << path;
    // The expected colour is chosen by whether ".jpg" occurs in the path.
    const bool isJpeg = path.find(".jpg") != std::string::npos;
    EXPECT_TRUE(near(thumbnailCentre(row), isJpeg ? QColor(220, 40, 30) : QColor(30, 60, 210)))
        << path << " " << thumbnailCentre(row).name().toStdString();
  }
}

TEST_F(ImageListWindow, PicturesKeepTheirProportionsAndOrientation) {
  // A tall JPEG and a wide TIFF, each with a white top half.
  QImage tall(300, 600, QImage::Format_RGB32);
  tall.fill(Qt::black);
  // The upper 300 of the 600 rows are white.
  for (int y = 0; y < 300; ++y)
    for (int x = 0; x < 300; ++x) tall.setPixel(x, y, qRgb(255, 255, 255));
  const QString tallPath = toQt(files_.file("tall.jpg"));
  ASSERT_TRUE(tall.save(tallPath, "JPG", 95));
  const std::string widePath = files_.file("wide.tif");
  testsupport::writeFile(widePath, metafix::rgbTiff(800, 200, [](int, int y) {
    return y < 100 ? std::array<int, 3>{255, 255, 255} : std::array<int, 3>{0, 0, 0};
  }));
  const struct {
    QString path;
    QSize size;
  } cases[] = {{tallPath, QSize(48, 96)}, {toQt(widePath), QSize(192, 48)}};
  for (const auto& c : cases) {
    const QImage picture = ThumbnailLoader::decode(c.path, QSize(192, 96));
    ASSERT_FALSE(picture.isNull()) << c.path.toStdString();
    EXPECT_EQ(picture.size(), c.size) << c.path.toStdString();
    // Rows 2 and height - 3 keep clear of the blended edges. A white top and a black bottom show
    // the picture was not flipped.
    EXPECT_GT(qGray(picture.pixel(picture.width() / 2, 2)), 200) << "top is white";
    EXPECT_LT(qGray(picture.pixel(picture.width() / 2, picture.height() - 3)), 50) << "bottom is black";
  }
  // A broken file named .jpg must decode to a null image instead of raising an error.
  testsupport::writeFile(files_.file("broken.jpg"), "\xFF\xD8\xFF not really");
  EXPECT_TRUE(ThumbnailLoader::decode(toQt(files_.file("broken.jpg")), QSize(96, 64)).isNull());
}

TEST_F(ImageListWindow, RowsThatLeaveWhileTheirPictureLoadsLeaveNoTrace) {
  QStringList names;
  for (int i = 0; i < 12; ++i) names << toQt(jpeg("r" + std::to_string(10 + i) + ".jpg", Qt::green, 1200, 800));
  window_->addFiles(names);
  // Eleven of the twelve rows are removed while their large pictures may still be loading; only
  // the last row stays.
  window_->listView().selectPositions({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
  button(QStringLiteral("Remove"))->click();
  ASSERT_EQ(window_->list().count(), 1u);
  ASSERT_TRUE(QTest::qWaitFor([this] { return window_->thumbnails().idle(); }, 30000));
  EXPECT_TRUE(near(thumbnailCentre(0), Qt::green));
  // The removed first file has no state left in the queue, while the surviving row still gets its
  // green picture.
  EXPECT_FALSE(window_->thumbnails().queue().state(fromQt(names[0])).has_value());
}

TEST_F(ImageListWindow, ARawFileShowsItsPreviewOrAMarkedFrame) {
  // The preview is stored lying on its side (orientation 6): turned upright,
  // its left half (red) is on top.
  const std::string withPreview = files_.file("preview.dng");
  testsupport::writeFile(withPreview, metafix::dngWithPreview(6));
  const std::string bare = files_.file("bare.dng");
  testsupport::writeFile(bare, metafix::tinyDng(64, 48));
  window_->addFiles({toQt(withPreview), toQt(bare)});
  ASSERT_EQ(window_->list().count(), 2u) << (boxes_.texts.empty() ? "" : boxes_.texts.front());
  ASSERT_TRUE(QTest::qWaitFor([this] { return window_->thumbnails().idle(); }, 30000));

  const QImage upright = ThumbnailLoader::decode(toQt(withPreview), QSize(96, 64));
  // The size is taller than it is wide, which shows that the orientation was applied before
  // scaling.
  ASSERT_EQ(upright.size(), QSize(24, 32));
  EXPECT_TRUE(near(upright.pixelColor(12, 3), QColor(250, 20, 10))) << upright.pixelColor(12, 3).name().toStdString();
  EXPECT_TRUE(near(upright.pixelColor(12, 28), QColor(10, 20, 240)));
  EXPECT_EQ(window_->thumbnails().queue().state(withPreview), ThumbnailState::Ready);

  // No preview: the word "RAW" in the frame, dark pixels across its middle.
  EXPECT_EQ(window_->thumbnails().queue().state(bare), ThumbnailState::Failed);
  // find gives the row of the bare file; its decoration is the drawn frame, not a decoded picture.
  const QImage frame = decoration(static_cast<int>(*window_->list().find(bare))).pixmap(QSize(96, 64)).toImage();
  int dark = 0;
  for (int x = 0; x < frame.width(); ++x)
    if (qGray(frame.pixel(x, frame.height() / 2)) < 100 && qAlpha(frame.pixel(x, frame.height() / 2)) > 128) ++dark;
  EXPECT_GT(dark, 2);
}

TEST_F(ImageListWindow, DeleteRemovesTheSelectedRowsLikeTheRemoveButton) {
  const std::string a = image("a.tif", 0), b = image("b.tif", 1), c = image("c.tif", 2);
  window_->addFiles({toQt(a), toQt(b), toQt(c)});
  showActive();
  QTest::keyClick(&window_->listView(), Qt::Key_Delete);
  // Delete with nothing selected changes nothing and shows no message.
  EXPECT_EQ(paths(), (std::vector<std::string>{a, b, c})) << "nothing selected, nothing removed";
  window_->listView().selectPositions({0, 2});
  QTest::keyClick(&window_->listView(), Qt::Key_Delete);
  EXPECT_EQ(paths(), (std::vector<std::string>{b}));
  EXPECT_TRUE(boxes_.texts.empty());
}

TEST_F(ImageListWindow, TheTooltipShortcutsMoveAndAssignInTheList) {
  struct Case {
    const char* name;
    int key;
    std::vector<size_t> selected;
    std::vector<int> order;        // the rows' first file numbers afterwards
    std::vector<int32_t> batches;  // batch IDs afterwards
    std::vector<size_t> selectedAfter;
  };
  // order lists original file numbers after the key. For example, Ctrl+D on row 0 gives 1, 0, 2
  // and the selection follows to row 1. Ctrl+B puts rows 1 and 2 into a new batch with ID 2.
  const Case cases[] = {
      {"Ctrl+D moves down", Qt::Key_D, {0}, {1, 0, 2}, {1, 1, 1}, {1}},
      {"Ctrl+U moves up", Qt::Key_U, {2}, {0, 2, 1}, {1, 1, 1}, {1}},
      {"Ctrl+U at the top stays", Qt::Key_U, {0}, {0, 1, 2}, {1, 1, 1}, {0}},
      {"Ctrl+B assigns a batch", Qt::Key_B, {1, 2}, {0, 1, 2}, {1, 2, 2}, {1, 2}},
  };
  for (const Case& c : cases) {
    // Each case rebuilds the window so it starts from the same three rows; the new window must be
    // given the file dialogs again.
    window_.reset();
    window_ = std::make_unique<MainWindow>();
    window_->setFileDialogs(&dialogs_);
    const std::vector<std::string> files = {image("s0.tif", 0), image("s1.tif", 1), image("s2.tif", 2)};
    window_->addFiles({toQt(files[0]), toQt(files[1]), toQt(files[2])});
    ASSERT_EQ(window_->list().count(), 3u) << c.name;
    showActive();
    window_->listView().selectPositions(c.selected);
    QTest::keyClick(&window_->listView(), static_cast<Qt::Key>(c.key), Qt::ControlModifier);
    std::vector<std::string> expected;
    std::vector<int32_t> batches;
    for (int i : c.order) expected.push_back(files[static_cast<size_t>(i)]);
    for (const ImageRow& r : window_->list().rows()) batches.push_back(r.batchId);
    EXPECT_EQ(paths(), expected) << c.name;
    EXPECT_EQ(batches, c.batches) << c.name;
    EXPECT_EQ(window_->listView().selectedPositions(), c.selectedAfter) << c.name;
  }
}

TEST_F(ImageListWindow, ListKeysDoNothingDuringARun) {
  // The buttons are disabled during a run; their keys follow them.
  const std::string a = image("a.tif", 0), b = image("b.tif", 1);
  window_->addFiles({toQt(a), toQt(b)});
  showActive();
  // Disabling the buttons by hand imitates a run; the keys must follow the buttons' state.
  button(QStringLiteral("Remove"))->setEnabled(false);
  button(QStringLiteral("Move Down"))->setEnabled(false);
  window_->listView().selectPositions({0});
  QTest::keyClick(&window_->listView(), Qt::Key_Delete);
  QTest::keyClick(&window_->listView(), Qt::Key_D, Qt::ControlModifier);
  EXPECT_EQ(paths(), (std::vector<std::string>{a, b}));
}

TEST_F(ImageListWindow, TheSortedColumnShowsItsDirectionUntilTheOrderChanges) {
  const std::string a = image("a.tif", 0), b = image("b.tif", 1), c = image("c.tif", 2);
  window_->addFiles({toQt(b), toQt(a), toQt(c)});
  window_->show();
  QHeaderView* header = window_->listView().header();
  EXPECT_FALSE(header->isSortIndicatorShown());
  auto clickSection = [header](int section) {
    // The click goes to the centre of the section, in viewport coordinates.
    const QPoint centre(header->sectionViewportPosition(section) + header->sectionSize(section) / 2,
                        header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
  };
  // The first click sorts descending (c, b, a); the second click sorts ascending.
  clickSection(0);
  EXPECT_EQ(paths(), (std::vector<std::string>{c, b, a}));
  EXPECT_TRUE(header->isSortIndicatorShown());
  EXPECT_EQ(header->sortIndicatorSection(), 0);
  EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);
  clickSection(0);
  EXPECT_EQ(paths(), (std::vector<std::string>{a, b, c}));
  EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);
  // Removing rows keeps the order; moving one does not.
  window_->listView().selectPositions({1});
  button(QStringLiteral("Remove"))->click();
  EXPECT_TRUE(header->isSortIndicatorShown());
  window_->listView().selectPositions({0});
  // After b was removed, the list is a, c; moving a down gives c, a and drops the indicator.
  button(QStringLiteral("Move Down"))->click();
  EXPECT_EQ(paths(), (std::vector<std::string>{c, a}));
  EXPECT_FALSE(header->isSortIndicatorShown());
}

TEST_F(ImageListWindow, SizePlaceAndColumnWidthsSurviveARestart) {
  window_->show();
  window_->setGeometry(QRect(40, 50, 1010, 610));
  QHeaderView* header = window_->listView().header();
  header->resizeSection(0, 333);
  // Section 9 is the last column, the date; both widths must come back after the restart.
  header->resizeSection(9, 171);
  window_->close();
  window_.reset();
  // The settings are read after the window is closed and destroyed, and must contain a [Window]
  // group.
  const std::string ini = testsupport::readFile(programSettingsFile());
  EXPECT_NE(ini.find("[Window]"), std::string::npos) << ini;

  window_ = std::make_unique<MainWindow>();
  // The new window must restore the size, position and column widths that were written.
  EXPECT_EQ(window_->size(), QSize(1010, 610));
  EXPECT_EQ(window_->geometry().topLeft(), QPoint(40, 50));
  EXPECT_EQ(window_->listView().header()->sectionSize(0), 333);
  EXPECT_EQ(window_->listView().header()->sectionSize(9), 171);
}

TEST_F(ImageListWindow, TheFirstSizeShowsTheShootingDataAndTheDate) {
  // A window never placed before, on screens with room for windows of these
  // widths: every column up to Date shows, the file column giving way first.
  const std::string a = image("a.tif", 0);
  window_->addFiles({toQt(a)});
  window_->show();
  QHeaderView* header = window_->listView().header();
  // With ample room, the file column width and the window width form the baseline for the smaller
  // rooms.
  window_->fitToRoom(QSize(3000, 1000));
  const int roomyFileColumn = header->sectionSize(0);
  const int roomyWidth = window_->width();
  // 1152: the room on a 1280 pixels wide screen. 800: too little for
  // every column; the window still fits the screen.
  for (int room : {3000, 1152, 800}) {
    window_->fitToRoom(QSize(room, 700));
    QApplication::processEvents();
    // The window is never wider than the room it is given.
    EXPECT_LE(window_->width(), room);
    const int dateEnd = header->sectionViewportPosition(9) + header->sectionSize(9);
    // With more than 1000 pixels of room, the date column must end inside the viewport.
    if (room > 1000) {
      EXPECT_LE(dateEnd, window_->listView().viewport()->width()) << room;
    }
    // The file column shrinks only when the room is narrower than the roomy window width.
    if (room >= roomyWidth) {
      EXPECT_EQ(header->sectionSize(0), roomyFileColumn) << room;
    } else {
      EXPECT_LT(header->sectionSize(0), roomyFileColumn) << room;
    }
    // The file's own name still fits.
    const QRect nameCell = window_->listView().visualRect(window_->listView().model()->index(0, 0));
    // The name cell must be wider than the icon plus the text "a.tif".
    EXPECT_GT(nameCell.width(), window_->listView().fontMetrics().horizontalAdvance(QStringLiteral("a.tif")) +
                                    window_->listView().iconSize().width())
        << room;
  }
  // However narrow the window gets, the icons stay at least 24 pixels high.
  EXPECT_GE(window_->listView().iconSize().height(), 24);
}

}  // namespace
