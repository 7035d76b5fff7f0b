// The preview's "Show ghost mask" box with the real engine: on a bracket
// in which a square moves, the checked box tints where the square was and
// nothing else; it is greyed, and says why, without ghost removal; and a
// picture of the dialog showing the mask on the ghost set.
#include <cmath>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QTest>

#include "frontend/config/orvane_config.h"
#include "frontend/options_dialog/ghost_mask.h"
#include "frontend/ui/options_dialog.h"
#include "frontend/ui/options_dialog_launcher.h"
#include "frontend/ui/preview_viewer.h"
#include "tests/ui/window_fixture.h"

namespace {

constexpr int kWidth = 160, kHeight = 120, kSide = 20, kSquareTop = 50;
constexpr int kSquareLeft[3] = {20, 70, 120};  // the square's place in each frame
constexpr double kStops[3] = {-1.5, 0.0, 1.5};

// One 8-bit sample of frame i: a textured grey ramp, or the dark blue
// square, at the frame's exposure (gamma 2.2).
int movingSquareSample(int i, int x, int y, int c) {
  const bool square = x >= kSquareLeft[i] && x < kSquareLeft[i] + kSide && y >= kSquareTop && y < kSquareTop + kSide;
  const double squareLight[3] = {0.02, 0.03, 0.30};
  const double light = square ? squareLight[c] : 0.06 + 0.22 * x / kWidth + 0.03 * c + 0.05 * ((x / 9 + y / 7) % 2);
  const double v = std::min(1.0, light * std::pow(2.0, kStops[i]));
  return static_cast<int>(std::lround(255 * std::pow(v, 1 / 2.2)));
}

class PreviewGhostMask : public WindowTest {
 protected:
  PreviewGhostMask() : tmp_("TMPDIR", scratch_.path()) { launcher_ = connectOptionsDialog(*window_); }

  // Opens the options dialog for the frames of the moving square, with
  // ghost removal at level (0 none … 3 high).
  OptionsDialog* openMovingSquare(int level) {
    QStringList frames;
    for (int i = 0; i < 3; ++i) {
      const std::string path = files_.file("square" + std::to_string(i) + ".tif");
      testsupport::writeFile(path, metafix::rgbTiff(kWidth, kHeight, [i](int x, int y) {
        return std::array<int, 3>{movingSquareSample(i, x, y, 0), movingSquareSample(i, x, y, 1),
                                  movingSquareSample(i, x, y, 2)};
      }));
      frames << toQt(path);
    }
    window_->addFiles(frames);
    button(QStringLiteral("Configure Settings..."))->click();
    OptionsDialog* d = launcher_->dialog();
    d->resize(1000, 760);
    QCoreApplication::processEvents();
    chooseGhostRemoval(d, level);
    return d;
  }
  static void chooseGhostRemoval(OptionsDialog* d, int level) {
    QComboBox* ghosts = d->widgets().deghost;
    ghosts->setCurrentIndex(level);
    emit ghosts->activated(level);  // as a choice from the list
  }
  // Clicks, and waits until a preview that the click started has ended.
  void click(QAbstractButton* b) {
    QTest::mouseClick(b, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([this] { return !launcher_->dialog() || !launcher_->dialog()->preview().running(); },
                                120000));
  }

  // What the viewer's canvas paints at picture pixel (x, y).
  static QRgb painted(OptionsDialog* d, int x, int y) {
    PreviewViewer* viewer = d->widgets().viewer;
    QWidget* canvas = viewer->findChildren<QWidget*>().first();
    QImage shot = canvas->grab().toImage();
    shot.setDevicePixelRatio(1);
    return shot.pixel(viewer->picturePosition() + QPoint(x, y));
  }

  testsupport::TempDir scratch_;
  ScopedEnv tmp_;
  OptionsDialogLauncher* launcher_;
};

// Mean red minus mean green of picture inside the square at left (3 pixels in).
double redness(const QImage& picture, int left) {
  double sum = 0;
  int n = 0;
  for (int y = kSquareTop + 3; y < kSquareTop + kSide - 3; ++y)
    for (int x = left + 3; x < left + kSide - 3; ++x, ++n) {
      const QRgb c = picture.pixel(x, y);
      sum += qRed(c) - qGreen(c);
    }
  return sum / n;
}

TEST_F(PreviewGhostMask, TheCheckedBoxTintsWhereTheSquareMovedAndNothingElse) {
  OptionsDialog* d = openMovingSquare(3);
  const OptionsWidgets& w = d->widgets();
  QCheckBox* box = w.showGhostMask;
  EXPECT_EQ(box->text(), "Show ghost mask");
  EXPECT_FALSE(box->isEnabled());  // no preview yet
  EXPECT_EQ(box->toolTip(), "No preview is shown");

  click(w.previewButton);
  ASSERT_TRUE(boxes_.texts.empty()) << boxes_.texts.front();
  const QImage plain = w.viewer->picture();
  ASSERT_EQ(plain.size(), QSize(kWidth, kHeight));  // the viewer is larger: full size
  EXPECT_TRUE(testsupport::pathExists(ghostMaskFileName(d->controller().config()->imageName)));
  ASSERT_TRUE(box->isEnabled()) << box->toolTip().toStdString();
  EXPECT_FALSE(box->isChecked());
  EXPECT_EQ(w.viewer->shownPicture(), plain);

  click(box);
  ASSERT_TRUE(box->isChecked());
  const QImage shown = w.viewer->shownPicture();
  for (int left : kSquareLeft)
    EXPECT_GT(redness(shown, left), redness(plain, left) + 60) << "square at " << left;
  // Away from the square's path the picture is exactly as the engine wrote it.
  for (int y : {0, 20, 35, 90, kHeight - 1})
    for (int x = 0; x < kWidth; x += 7) ASSERT_EQ(shown.pixel(x, y), plain.pixel(x, y)) << x << "," << y;
  // The canvas paints the tint; the readout and the histogram keep the picture's own colours.
  EXPECT_EQ(painted(d, kSquareLeft[0] + 10, kSquareTop + 10), shown.pixel(kSquareLeft[0] + 10, kSquareTop + 10));
  EXPECT_EQ(w.viewer->picture(), plain);

  click(box);
  EXPECT_FALSE(box->isChecked());
  EXPECT_EQ(w.viewer->shownPicture(), plain);
  EXPECT_EQ(painted(d, kSquareLeft[0] + 10, kSquareTop + 10), plain.pixel(kSquareLeft[0] + 10, kSquareTop + 10));
}

TEST_F(PreviewGhostMask, GreyedWithTheReasonWithoutGhostRemovalAndBackWithItsPreview) {
  OptionsDialog* d = openMovingSquare(2);
  const OptionsWidgets& w = d->widgets();
  QCheckBox* box = w.showGhostMask;
  click(w.previewButton);
  click(box);
  ASSERT_TRUE(box->isChecked());
  const QImage tinted = w.viewer->shownPicture();

  chooseGhostRemoval(d, 0);
  click(w.previewButton);
  EXPECT_EQ(d->preview().lastCommand().text.find("--deghost"), std::string::npos);
  EXPECT_FALSE(box->isEnabled());
  EXPECT_FALSE(box->isChecked());
  EXPECT_TRUE(box->toolTip().contains(QStringLiteral("without ghost removal"))) << box->toolTip().toStdString();
  EXPECT_EQ(w.viewer->shownPicture(), w.viewer->picture());

  // The earlier preview comes back with its mask, still asked for.
  click(w.backButton);
  EXPECT_EQ(w.deghost->currentIndex(), 2);
  EXPECT_TRUE(box->isEnabled());
  EXPECT_TRUE(box->isChecked());
  EXPECT_EQ(w.viewer->shownPicture(), tinted);

  // A failed preview leaves nothing to tint.
  for (QCheckBox* image : w.previewChecks) QTest::mouseClick(image, Qt::LeftButton);
  click(w.previewButton);
  ASSERT_EQ(boxes_.texts, std::vector<std::string>{"Preview generation failed!"});
  EXPECT_FALSE(box->isEnabled());
  EXPECT_EQ(box->toolTip(), "No preview is shown");
}

// The dialog with a preview of the ghost set and its ghost mask shown.
// Run with QT_SCALE_FACTOR=2 for the "@2x" version.
TEST_F(PreviewGhostMask, Screenshot) {
  REQUIRE_SAMPLE_SET("ghost");
  QDir().mkpath(QStringLiteral(SCREENSHOT_DIR));
  // The set is progressive JPEG, straight from the shared folder.
  QStringList files;
  const QString dir = toQt(testsupport::sampleSetDir("ghost"));
  for (const QString& f : QDir(dir).entryList({QStringLiteral("*.JPG")}, QDir::Files))
    files << dir + QLatin1Char('/') + f;
  window_->config()->alignImages = 1;  // hand-held
  window_->addFiles(files);
  button(QStringLiteral("Configure Settings..."))->click();
  OptionsDialog* d = launcher_->dialog();
  d->resize(1060, 900);
  QCoreApplication::processEvents();
  QTest::mouseClick(d->widgets().preset->button(0), Qt::LeftButton);  // exposure blend
  chooseGhostRemoval(d, 3);
  click(d->widgets().previewButton);
  ASSERT_TRUE(boxes_.texts.empty()) << boxes_.texts.front();
  click(d->widgets().showGhostMask);
  ASSERT_TRUE(d->widgets().showGhostMask->isChecked()) << d->widgets().showGhostMask->toolTip().toStdString();
  QCoreApplication::processEvents();
  const QPixmap dialog = d->grab();
  const QString suffix = dialog.devicePixelRatio() >= 2 ? QStringLiteral("@2x") : QString();
  ASSERT_TRUE(dialog.save(QStringLiteral(SCREENSHOT_DIR "/options-preview-ghost-mask") + suffix + QStringLiteral(".png")));
}

}  // namespace
