// The options dialog opened from the main window: one dialog for the
// images of the lowest batch, OK bringing its check marks back to the list,
// Escape leaving the configuration alone.
#include <QCheckBox>
#include <QSlider>
#include <QTest>

#include "frontend/config/orvane_config.h"
#include "frontend/ui/options_dialog.h"
#include "frontend/ui/options_dialog_launcher.h"
#include "frontend/ui/slider_row.h"
#include "tests/ui/window_fixture.h"

namespace {

class OptionsFromMainWindow : public WindowTest {
 protected:
  OptionsFromMainWindow() { launcher_ = connectOptionsDialog(*window_); }

  OptionsDialog* configure() {
    button(QStringLiteral("Configure Settings..."))->click();
    QCoreApplication::processEvents();  // lays out the new preview check boxes
    return launcher_->dialog();
  }
  QSlider* slider(OptionsDialog* d, OptionSlider s) { return d->widgets().sliders[sliderIndex(s)]->slider(); }

  OptionsDialogLauncher* launcher_;
};

TEST_F(OptionsFromMainWindow, OkSyncsTheListCheckMarks) {
  window_->config()->assignNewBatchID = true;
  window_->addFiles({toQt(image("a.tif", 1)), toQt(image("b.tif", 2))});
  window_->addFiles({toQt(image("c.tif", 3))});  // a second batch, not previewed
  ASSERT_EQ(window_->list().count(), 3u);
  OptionsDialog* d = configure();
  ASSERT_NE(d, nullptr);
  EXPECT_TRUE(d->isVisible());
  EXPECT_EQ(d->windowTitle(), "Orvane Options");
  ASSERT_EQ(d->widgets().previewChecks.size(), 2u);
  EXPECT_EQ(configure(), d) << "Configure on an open dialog brings the same one forward";
  EXPECT_EQ(window_->findChildren<OptionsDialog*>().size(), 1);

  QTest::mouseClick(d->widgets().previewChecks[0], Qt::LeftButton, {}, QPoint(6, 6));
  slider(d, OptionSlider::JpegQuality)->setValue(70);
  d->accept();
  EXPECT_FALSE(window_->list().row(0).checked);
  EXPECT_TRUE(window_->list().row(1).checked);
  EXPECT_TRUE(window_->list().row(2).checked);
  EXPECT_EQ(window_->config()->jpegQuality, 70);
}

TEST_F(OptionsFromMainWindow, EscapeLeavesTheConfigurationAlone) {
  window_->addFiles({toQt(image("a.tif", 1))});
  OptionsDialog* d = configure();
  ASSERT_NE(d, nullptr);
  QTest::mouseClick(d->widgets().previewChecks[0], Qt::LeftButton, {}, QPoint(6, 6));
  slider(d, OptionSlider::JpegQuality)->setValue(70);
  QTest::keyClick(d, Qt::Key_Escape);
  EXPECT_FALSE(d->isVisible());
  EXPECT_EQ(window_->config()->jpegQuality, 90);
  EXPECT_TRUE(window_->list().row(0).checked);
}

}  // namespace
