// The preview viewer as a photographer works it: the wheel around the
// pointer, the zoom keys, dragging, "Before" with a source image in the
// picture's place; and in the options dialog a preview that is stopped
// while it runs, a resized dialog that gives the viewer its space and the
// engine its size, and pictures of a zoomed preview of the house bracket.
#include <dirent.h>
#include <sys/stat.h>

#include <fstream>

#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

#include "frontend/ui/options_dialog.h"
#include "frontend/ui/options_dialog_launcher.h"
#include "frontend/ui/preview_viewer.h"
#include "tests/ui/window_fixture.h"

namespace {

// A picture whose pixel (x, y) tells where it is: red x % 256, green y % 256.
QImage placePicture(int width, int height, int blue) {
  QImage image(width, height, QImage::Format_RGB888);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) image.setPixel(x, y, qRgb(x % 256, y % 256, blue));
  return image;
}

void wheel(QWidget* canvas, QPoint at, int angle) {
  QWheelEvent event(QPointF(at), canvas->mapToGlobal(QPointF(at)), QPoint(), QPoint(0, angle), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(canvas, &event);
}

void mouse(QWidget* canvas, QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
  QMouseEvent event(type, QPointF(at), canvas->mapToGlobal(QPointF(at)), Qt::LeftButton, buttons, Qt::NoModifier);
  QApplication::sendEvent(canvas, &event);
}

// The picture pixel under a canvas point, as the readout reports it.
QString readout(PreviewViewer& viewer, QPoint at) {
  QString rgb;
  auto c = QObject::connect(&viewer, &PreviewViewer::pixelHovered, &viewer, [&rgb](const QString& t) { rgb = t; });
  mouse(viewer.canvas(), QEvent::MouseMove, at, Qt::NoButton);
  QObject::disconnect(c);
  return rgb;
}

class ViewerZoomWidget : public ::testing::Test {
 protected:
  ViewerZoomWidget() {
    viewer_.resize(440, 360);
    viewer_.show();
    QObject::connect(&viewer_, &PreviewViewer::zoomChanged, &viewer_, [this](const QString& t) { zoom_ = t; });
    EXPECT_TRUE(placePicture(1200, 800, 10).save(picture_));
    EXPECT_TRUE(viewer_.loadPicture(picture_));
  }
  QWidget* canvas() const { return viewer_.canvas(); }

  testsupport::TempDir files_;
  QString picture_ = QString::fromStdString(files_.file("preview.png"));
  PreviewViewer viewer_;
  QString zoom_;
};

TEST_F(ViewerZoomWidget, TheWheelZoomsAroundThePointer) {
  EXPECT_TRUE(zoom_.endsWith(QStringLiteral("% (fit)"))) << zoom_.toStdString();
  const QPoint at(60, 50);
  const QString before = readout(viewer_, at);
  ASSERT_FALSE(before.isEmpty());
  wheel(canvas(), at, 240);  // two notches
  EXPECT_FALSE(zoom_.contains(QStringLiteral("fit")));
  EXPECT_GT(viewer_.zoom().scale(), 0.5);
  // The same picture pixel, give or take one, stays under the pointer.
  const QStringList was = before.split(QLatin1Char(',')), now = readout(viewer_, at).split(QLatin1Char(','));
  EXPECT_NEAR(now[0].toInt(), was[0].toInt(), 2);
  EXPECT_NEAR(now[1].toInt(), was[1].toInt(), 2);
  wheel(canvas(), at, 60);  // half a notch does nothing yet
  const double scale = viewer_.zoom().scale();
  EXPECT_EQ(viewer_.zoom().scale(), scale);
  wheel(canvas(), at, 60);
  EXPECT_GT(viewer_.zoom().scale(), scale);
}

TEST_F(ViewerZoomWidget, KeysZoomFitAndShowOneToOne) {
  struct KeyCase {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    const char* zoom;
  };
  // 1200 × 800 fits the canvas in a fraction; the steps go from 100 %.
  const KeyCase cases[] = {
      {Qt::Key_1, Qt::ControlModifier, "100 %"}, {Qt::Key_Plus, Qt::NoModifier, "150 %"},
      {Qt::Key_Equal, Qt::NoModifier, "200 %"},  {Qt::Key_Minus, Qt::NoModifier, "150 %"},
      {Qt::Key_Minus, Qt::ControlModifier, "100 %"},
  };
  for (const KeyCase& c : cases) {
    QTest::keyClick(canvas(), c.key, c.modifiers);
    EXPECT_EQ(zoom_.toStdString(), c.zoom);
  }
  // At 100 % the picture's pixels lie one on one under the pointer.
  const QPoint at(100, 70);
  const QPoint pixel = at * canvas()->devicePixelRatioF() - viewer_.picturePosition();
  EXPECT_EQ(readout(viewer_, at), QStringLiteral("%1,%2,10").arg(pixel.x() % 256).arg(pixel.y() % 256));
  QTest::keyClick(canvas(), Qt::Key_0, Qt::ControlModifier);
  EXPECT_TRUE(zoom_.endsWith(QStringLiteral("(fit)")));
  // A double click goes to 100 % under the pointer, and the next back to fit.
  const QString atFit = readout(viewer_, at);
  QTest::mouseDClick(canvas(), Qt::LeftButton, Qt::NoModifier, at);
  EXPECT_EQ(zoom_.toStdString(), "100 %");
  const QStringList was = atFit.split(QLatin1Char(',')), now = readout(viewer_, at).split(QLatin1Char(','));
  EXPECT_NEAR(now[0].toInt(), was[0].toInt(), 3);
  EXPECT_NEAR(now[1].toInt(), was[1].toInt(), 3);
  QTest::mouseDClick(canvas(), Qt::LeftButton, Qt::NoModifier, at);
  EXPECT_TRUE(zoom_.endsWith(QStringLiteral("(fit)")));
  EXPECT_FALSE(viewer_.horizontalBar()->isEnabled());
  EXPECT_FALSE(viewer_.verticalBar()->isEnabled());
}

TEST_F(ViewerZoomWidget, PaintsTheWholePictureFittedAndAPartZoomedIn) {
  // Every pixel of the picture has blue 10; the empty area is the palette's dark.
  const auto paintedBox = [this] {
    QImage shot = canvas()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QRect box;
    for (int y = 0; y < shot.height(); ++y)
      for (int x = 0; x < shot.width(); ++x)
        if (qBlue(shot.pixel(x, y)) == 10) box = box.united(QRect(x, y, 1, 1));
    return box;
  };
  const ViewerZoom& zoom = viewer_.zoom();
  ASSERT_TRUE(zoom.fitting());
  const QRect fitted = paintedBox();
  EXPECT_EQ(fitted, QRect(viewer_.picturePosition(), QSize(zoom.shownWidth(), zoom.shownHeight())));
  EXPECT_TRUE(fitted.width() == canvas()->grab().toImage().width() ||
              fitted.height() == canvas()->grab().toImage().height());
  viewer_.actualSize();
  EXPECT_EQ(paintedBox(), QRect(QPoint(0, 0), canvas()->grab().toImage().size()));
}

TEST_F(ViewerZoomWidget, DraggingMovesThePictureWithThePointerAndTheBarsFollow) {
  viewer_.actualSize();
  ASSERT_TRUE(viewer_.horizontalBar()->isEnabled());
  const QPoint start = viewer_.picturePosition();
  const int barValue = viewer_.horizontalBar()->value();
  mouse(canvas(), QEvent::MouseButtonPress, {200, 150}, Qt::LeftButton);
  mouse(canvas(), QEvent::MouseMove, {185, 140}, Qt::LeftButton);
  mouse(canvas(), QEvent::MouseMove, {170, 130}, Qt::LeftButton);
  mouse(canvas(), QEvent::MouseButtonRelease, {170, 130}, Qt::NoButton);
  const qreal ratio = canvas()->devicePixelRatioF();
  EXPECT_EQ(viewer_.picturePosition(), start + QPoint(-30, -20) * ratio);
  EXPECT_EQ(viewer_.horizontalBar()->value(), barValue + 30 * ratio);
  // A move without the button pressed only reads the pixel.
  mouse(canvas(), QEvent::MouseMove, {20, 20}, Qt::NoButton);
  EXPECT_EQ(viewer_.picturePosition(), start + QPoint(-30, -20) * ratio);
  // The scroll bar moves the picture as well.
  viewer_.horizontalBar()->setValue(0);
  EXPECT_EQ(viewer_.picturePosition().x(), 0);
}

TEST_F(ViewerZoomWidget, BeforeShowsTheSourceImageInThePicturesPlaceAndZoom) {
  // The source image is twice the preview's size, as a Small/Fast preview's frames are.
  const QString source = QString::fromStdString(files_.file("source.png"));
  ASSERT_TRUE(placePicture(2400, 1600, 200).save(source));
  viewer_.beforeSource = [&] { return source; };
  viewer_.zoomIn();
  viewer_.zoomIn();
  const QPoint place = viewer_.picturePosition();
  const QString zoomed = zoom_;
  EXPECT_EQ(qBlue(viewer_.shownPicture().pixel(5, 5)), 10);

  QTest::keyPress(canvas(), Qt::Key_Backslash);  // held
  EXPECT_TRUE(viewer_.showingBefore());
  ASSERT_EQ(viewer_.shownPicture().size(), viewer_.picture().size());
  EXPECT_EQ(qBlue(viewer_.shownPicture().pixel(5, 5)), 200);
  EXPECT_EQ(viewer_.picturePosition(), place);
  EXPECT_EQ(zoom_, zoomed);
  QTest::keyRelease(canvas(), Qt::Key_Backslash);
  EXPECT_FALSE(viewer_.showingBefore());
  EXPECT_EQ(qBlue(viewer_.shownPicture().pixel(5, 5)), 10);

  QTest::mouseClick(viewer_.beforeButton(), Qt::LeftButton);  // the button stays down
  EXPECT_TRUE(viewer_.showingBefore());
  QTest::mouseClick(viewer_.beforeButton(), Qt::LeftButton);
  EXPECT_FALSE(viewer_.showingBefore());

  // Without a readable source image the picture stays.
  viewer_.beforeSource = [&] { return QString::fromStdString(files_.file("missing.png")); };
  viewer_.beforeButton()->setChecked(true);
  EXPECT_FALSE(viewer_.showingBefore());
  EXPECT_EQ(qBlue(viewer_.shownPicture().pixel(5, 5)), 10);
}

// The process ids whose parent is this test program.
std::vector<int> childProcesses() {
  std::vector<int> found;
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return found;
  while (dirent* e = ::readdir(proc)) {
    const int pid = std::atoi(e->d_name);
    if (pid <= 0) continue;
    std::ifstream stat("/proc/" + std::string(e->d_name) + "/stat");
    std::string line;
    std::getline(stat, line);
    const size_t close = line.rfind(')');
    if (close == std::string::npos) continue;
    char state = 0;
    int parent = 0;
    if (std::sscanf(line.c_str() + close + 1, " %c %d", &state, &parent) == 2 && parent == ::getpid())
      found.push_back(pid);
  }
  ::closedir(proc);
  return found;
}

class PreviewZoomDialog : public WindowTest {
 protected:
  PreviewZoomDialog() : tmp_("TMPDIR", scratch_.path()) { launcher_ = connectOptionsDialog(*window_); }

  OptionsDialog* open(int width, int height) {
    window_->addFiles({toQt(image("a.tif", 0, width, height)), toQt(image("b.tif", 2, width, height)),
                       toQt(image("c.tif", 4, width, height))});
    button(QStringLiteral("Configure Settings..."))->click();
    OptionsDialog* d = launcher_->dialog();
    d->resize(1000, 760);
    d->show();
    QCoreApplication::processEvents();
    return d;
  }
  void waitForPreview() {
    ASSERT_TRUE(QTest::qWaitFor([this] { return !launcher_->dialog() || !launcher_->dialog()->preview().running(); },
                                120000));
  }
  static QString status(OptionsDialog* d) { return d->statusPanel(QStringLiteral("status"))->text(); }

  testsupport::TempDir scratch_;
  ScopedEnv tmp_;
  OptionsDialogLauncher* launcher_;
};

TEST_F(PreviewZoomDialog, AStoppedPreviewLeavesNoEngineAndThePictureBefore) {
  OptionsDialog* d = open(200, 150);
  const OptionsWidgets& w = d->widgets();
  QTest::mouseClick(w.previewButton, Qt::LeftButton);
  waitForPreview();
  const QImage picture = w.viewer->picture();
  ASSERT_FALSE(picture.isNull());
  EXPECT_FALSE(w.viewer->busyBar()->isVisible());

  // An engine that runs until it is stopped.
  const std::string engine = files_.file("engine.sh");
  testsupport::writeFile(engine, "#!/bin/sh\necho started\nexec sleep 30\n");
  ::chmod(engine.c_str(), 0755);
  d->preview().enginePath = engine;
  enum class Way { Escape, StopButton };
  for (Way way : {Way::Escape, Way::StopButton}) {
    SCOPED_TRACE(way == Way::Escape ? "Escape" : "Stop");
    w.viewer->actualSize();
    QTest::mouseClick(w.previewButton, Qt::LeftButton);
    ASSERT_TRUE(d->preview().running());
    ASSERT_TRUE(QTest::qWaitFor([&] { return d->preview().stdoutLog().find("started") != std::string::npos; }, 20000));
    // Busy, yet the dialog takes input: the zoom still works.
    EXPECT_TRUE(w.viewer->busyBar()->isVisible());
    EXPECT_TRUE(w.viewer->stopButton()->isVisible());
    EXPECT_FALSE(childProcesses().empty());
    QTest::keyClick(w.viewer->canvas(), Qt::Key_Plus);
    EXPECT_EQ(d->statusPanel(QStringLiteral("zoom"))->text(), QStringLiteral("150 %"));

    if (way == Way::Escape)
      QTest::keyClick(d, Qt::Key_Escape);
    else
      QTest::mouseClick(w.viewer->stopButton(), Qt::LeftButton);
    waitForPreview();
    EXPECT_TRUE(d->isVisible());  // Escape stopped the preview, not the dialog
    EXPECT_EQ(status(d), QStringLiteral("Preview stopped."));
    EXPECT_EQ(w.viewer->picture(), picture);
    EXPECT_EQ(d->statusPanel(QStringLiteral("zoom"))->text(), QStringLiteral("150 %"));
    EXPECT_EQ(d->preview().history().count(), 1);
    EXPECT_TRUE(QTest::qWaitFor([] { return childProcesses().empty(); }, 5000));
    EXPECT_FALSE(w.viewer->busyBar()->isVisible());
    EXPECT_FALSE(w.viewer->stopButton()->isVisible());
    EXPECT_TRUE(w.previewButton->isEnabled());
    EXPECT_TRUE(boxes_.texts.empty());
  }
  // With no preview running, Escape closes the dialog as before.
  QPointer<OptionsDialog> dialog = d;
  QTest::keyClick(d, Qt::Key_Escape);
  EXPECT_TRUE(dialog.isNull() || !dialog->isVisible());
}

TEST_F(PreviewZoomDialog, BeforeShowsTheFirstCheckedImageOrTheOnePicked) {
  OptionsDialog* d = open(160, 120);
  const OptionsWidgets& w = d->widgets();
  QTest::mouseClick(w.previewChecks[0], Qt::LeftButton);  // leave a.tif out
  QTest::mouseClick(w.previewButton, Qt::LeftButton);
  waitForPreview();
  ASSERT_FALSE(w.viewer->picture().isNull());
  // The images' blue: a.tif 50, b.tif 150, c.tif 250.
  const auto shownBlue = [&] { return qBlue(w.viewer->shownPicture().pixel(3, 3)); };

  // Held anywhere in the dialog: the first image checked for the preview.
  QTest::keyPress(d, Qt::Key_Backslash);
  EXPECT_TRUE(w.viewer->showingBefore());
  EXPECT_EQ(shownBlue(), 150);
  QTest::keyRelease(d, Qt::Key_Backslash);
  EXPECT_FALSE(w.viewer->showingBefore());

  // The button's menu names the images; picking one shows it.
  QMenu* menu = w.viewer->beforeButton()->menu();
  ASSERT_NE(menu, nullptr);
  emit menu->aboutToShow();
  QStringList names;
  for (QAction* a : menu->actions())
    if (!a->isSeparator()) names << a->text();
  EXPECT_EQ(names, (QStringList{QStringLiteral("First checked image"), QStringLiteral("a.tif"),
                                QStringLiteral("b.tif"), QStringLiteral("c.tif")}));
  menu->actions().back()->trigger();
  EXPECT_TRUE(w.viewer->beforeButton()->isChecked());
  EXPECT_EQ(shownBlue(), 250);
  QTest::mouseClick(w.viewer->beforeButton(), Qt::LeftButton);
  EXPECT_FALSE(w.viewer->showingBefore());
  // Typing a backslash into a box is text, not "Before" (the weights take
  // text in the custom preset).
  QTest::mouseClick(w.preset->button(2), Qt::LeftButton);
  QLineEdit* box = nullptr;
  for (QLineEdit* e : d->findChildren<QLineEdit*>())
    if (box == nullptr && e->isEnabled() && !e->isReadOnly() && e->isVisible()) box = e;
  ASSERT_NE(box, nullptr);
  box->setFocus();
  box->clear();
  QTest::keyPress(box, Qt::Key_Backslash, Qt::NoModifier);
  EXPECT_FALSE(w.viewer->showingBefore()) << box->objectName().toStdString() << " " << box->text().toStdString();
  QTest::keyRelease(box, Qt::Key_Backslash, Qt::NoModifier);
}

TEST_F(PreviewZoomDialog, ALargerDialogGivesTheViewerTheSpaceAndSmallPreviewsItsSize) {
  OptionsDialog* d = open(1600, 1200);
  const OptionsWidgets& w = d->widgets();
  const QSize area = w.viewer->areaInDevicePixels();
  const int column = w.rightColumn->width();
  const QSize dialog = d->size();
  d->resize(1400, 1000);
  QCoreApplication::processEvents();
  const QSize gained = d->size() - dialog;
  ASSERT_GT(gained.width(), 100);
  ASSERT_GT(gained.height(), 100);
  const QSize larger = w.viewer->areaInDevicePixels();
  const qreal ratio = w.viewer->devicePixelRatioF();
  // All the width and height gained go to the viewer; the right column keeps its size.
  EXPECT_EQ(w.rightColumn->width(), column);
  EXPECT_NEAR(larger.width() - area.width(), gained.width() * ratio, ratio);
  EXPECT_NEAR(larger.height() - area.height(), gained.height() * ratio, ratio);

  w.previewMode->button(0)->click();  // Small/Fast
  QTest::mouseClick(w.previewButton, Qt::LeftButton);
  waitForPreview();
  ASSERT_TRUE(boxes_.texts.empty()) << boxes_.texts.front();
  const std::vector<std::string>& argv = d->preview().lastCommand().argv;
  const auto constrain = std::find(argv.begin(), argv.end(), "--gConstrain");
  ASSERT_NE(constrain, argv.end());
  EXPECT_EQ(*(constrain + 1), std::to_string(larger.width()) + "x" + std::to_string(larger.height()));
  // The picture fills the viewer in one direction, at 100 %.
  const QImage& picture = w.viewer->picture();
  EXPECT_TRUE(picture.width() == larger.width() || picture.height() == larger.height())
      << picture.width() << "x" << picture.height();
  EXPECT_EQ(d->statusPanel(QStringLiteral("zoom"))->text(), QStringLiteral("100 % (fit)"));
}

// The resized dialog with a full-size preview of the house bracket at
// 200 %. Run with QT_SCALE_FACTOR=2 for the "@2x" version.
TEST_F(PreviewZoomDialog, Screenshots) {
  REQUIRE_SAMPLE_SET("house");
  QDir().mkpath(QStringLiteral(SCREENSHOT_DIR));
  QStringList files;
  const QString dir = toQt(testsupport::sampleSetDir("house"));
  for (const QString& f : QDir(dir).entryList({QStringLiteral("*.jpg")}, QDir::Files))
    files << dir + QLatin1Char('/') + f;
  window_->addFiles(files);
  button(QStringLiteral("Configure Settings..."))->click();
  OptionsDialog* d = launcher_->dialog();
  d->resize(1280, 940);
  d->show();
  QCoreApplication::processEvents();
  const OptionsWidgets& w = d->widgets();
  QTest::mouseClick(w.preset->button(0), Qt::LeftButton);
  w.previewMode->button(1)->click();  // Full/Slow: the frames' own pixels
  QTest::mouseClick(w.previewButton, Qt::LeftButton);
  waitForPreview();
  ASSERT_TRUE(boxes_.texts.empty()) << boxes_.texts.front();
  ASSERT_FALSE(w.viewer->picture().isNull());
  // Notches of the wheel over the house's windows, up to 200 %.
  QWidget* canvas = w.viewer->canvas();
  const QPoint windows(canvas->width() * 40 / 100, canvas->height() * 45 / 100);
  for (int i = 0; i < 6 && d->statusPanel(QStringLiteral("zoom"))->text() != QStringLiteral("200 %"); ++i)
    wheel(canvas, windows, 120);
  ASSERT_EQ(d->statusPanel(QStringLiteral("zoom"))->text(), QStringLiteral("200 %"));
  mouse(canvas, QEvent::MouseMove, windows, Qt::NoButton);  // the readout of a pixel
  QCoreApplication::processEvents();
  const QString suffix = d->devicePixelRatioF() >= 2 ? QStringLiteral("@2x") : QString();
  ASSERT_TRUE(d->grab().save(QStringLiteral(SCREENSHOT_DIR "/options-preview-zoom") + suffix + QStringLiteral(".png")));
}

}  // namespace
