#include "frontend/ui/preview_demo.h"

#include <cstdio>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>

#include "frontend/ui/main_window.h"
#include "frontend/ui/options_dialog.h"
#include "frontend/ui/options_dialog_launcher.h"
#include "frontend/ui/qt_hooks.h"
#include "frontend/ui/slider_row.h"

bool previewDemoRequested() { return qEnvironmentVariable("ORVANEPRO_DEMO_PREVIEW") == QStringLiteral("1"); }

void runPreviewDemo(MainWindow& window, OptionsDialogLauncher& launcher) {
  for (QPushButton* b : window.findChildren<QPushButton*>())
    if (b->text().remove(QLatin1Char('&')) == QStringLiteral("Configure Settings...")) b->click();
  OptionsDialog* dialog = launcher.dialog();
  if (dialog == nullptr) return;
  dialog->resize(1060, 900);
  pumpQtEvents();
  auto report = [dialog](const char* step) {
    std::printf("%s: %s\n", step, fromQt(dialog->statusPanel(QStringLiteral("status"))->text()).c_str());
    std::fflush(stdout);
  };
  dialog->widgets().previewButton->click();
  report("first preview");
  dialog->widgets().sliders[sliderIndex(OptionSlider::CurveBrightness)]->slider()->setValue(20);
  dialog->widgets().previewButton->click();
  report("second preview");
  dialog->widgets().backButton->click();
  report("back");
  // With ghost removal chosen, the first preview's mask as well.
  if (dialog->widgets().showGhostMask->isEnabled()) {
    dialog->widgets().showGhostMask->click();
    report("ghost mask");
  }
  pumpQtEvents();
  const QString shot = qEnvironmentVariable("ORVANEPRO_DEMO_SCREENSHOT");
  if (!shot.isEmpty()) dialog->grab().save(shot);
  dialog->reject();
  window.close();
}
