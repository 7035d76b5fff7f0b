#include "frontend/ui/preview_demo.h"

#include <cstdio>
#include <functional>

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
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

// A key typed in the dialog, as the user types it.
void typeKey(OptionsDialog* dialog, Qt::Key key, const QString& text) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
  QApplication::sendEvent(dialog, &press);
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
  QApplication::sendEvent(dialog, &release);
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
    // ORVANEPRO_DEMO_ZOOM=n: n steps in with "+" (zoomed around the middle).
    const int zoomSteps = qEnvironmentVariableIntValue("ORVANEPRO_DEMO_ZOOM");
    for (int i = 0; i < zoomSteps; ++i) typeKey(dialog, Qt::Key_Plus, QStringLiteral("+"));
    if (zoomSteps > 0) {
      std::printf("zoom: %s\n", fromQt(dialog->statusPanel(QStringLiteral("zoom"))->text()).c_str());
      std::fflush(stdout);
    }
    // ORVANEPRO_DEMO_STOP=1: one more preview, stopped with Escape while it runs.
    if (qEnvironmentVariable("ORVANEPRO_DEMO_STOP") == QStringLiteral("1")) {
      previewThen(dialog, [dialog, finish] {
        report(dialog, "stopped preview");
        QTimer::singleShot(0, dialog, finish);
      });
      QTimer::singleShot(0, dialog, [dialog] { typeKey(dialog, Qt::Key_Escape, QString()); });
      return;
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
