#include "frontend/ui/preview_demo.h"

#include <cstdio>
#include <functional>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTimer>

#include "frontend/ui/main_window.h"
#include "frontend/ui/options_dialog.h"
#include "frontend/ui/options_dialog_launcher.h"
#include "frontend/ui/qt_hooks.h"
#include "frontend/ui/slider_row.h"

namespace {

void report(OptionsDialog* dialog, const char* step) {
  std::printf("%s: %s\n", step, fromQt(dialog->statusPanel(QStringLiteral("status"))->text()).c_str());
  std::fflush(stdout);
}

// Clicks "Preview" and goes on with then once that preview has ended.
void previewThen(OptionsDialog* dialog, std::function<void()> then) {
  QObject::connect(dialog, &OptionsDialog::previewFinished, dialog, std::move(then), Qt::SingleShotConnection);
  dialog->widgets().previewButton->click();
}

}  // namespace

bool previewDemoRequested() { return qEnvironmentVariable("ORVANEPRO_DEMO_PREVIEW") == QStringLiteral("1"); }

void runPreviewDemo(MainWindow& window, OptionsDialogLauncher& launcher) {
  for (QPushButton* b : window.findChildren<QPushButton*>())
    if (b->text().remove(QLatin1Char('&')) == QStringLiteral("Configure Settings...")) b->click();
  OptionsDialog* dialog = launcher.dialog();
  if (dialog == nullptr) return;
  dialog->resize(1060, 900);
  auto finish = [&window, dialog] {
    const QString shot = qEnvironmentVariable("ORVANEPRO_DEMO_SCREENSHOT");
    if (!shot.isEmpty()) dialog->grab().save(shot);
    dialog->reject();
    window.close();
  };
  auto secondDone = [dialog, finish] {
    report(dialog, "second preview");
    dialog->widgets().backButton->click();
    report(dialog, "back");
    // With ghost removal chosen, the first preview's mask as well.
    if (dialog->widgets().showGhostMask->isEnabled()) {
      dialog->widgets().showGhostMask->click();
      report(dialog, "ghost mask");
    }
    // The picture is painted before the screenshot.
    QTimer::singleShot(0, dialog, finish);
  };
  auto firstDone = [dialog, secondDone] {
    report(dialog, "first preview");
    dialog->widgets().sliders[sliderIndex(OptionSlider::CurveBrightness)]->slider()->setValue(20);
    previewThen(dialog, secondDone);
  };
  // The first preview once the dialog has its new size: the preview's
  // size follows the viewer's.
  QTimer::singleShot(0, dialog, [dialog, firstDone] { previewThen(dialog, firstDone); });
}
