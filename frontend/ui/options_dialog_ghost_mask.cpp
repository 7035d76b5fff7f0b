// The preview's "Show ghost mask" box, bound to the preview controller's
// ghost mask: the box's state and tool tip, and the viewer's red tint.
#include <QCheckBox>
#include <QSignalBlocker>

#include "frontend/ui/options_dialog.h"
#include "frontend/ui/preview_viewer.h"

void OptionsDialog::bindGhostMask() {
  connect(w_.showGhostMask, &QCheckBox::clicked, this, [this](bool on) {
    preview_->ghostMask().setWanted(on);
    showGhostMask();
  });
  showGhostMask();
}

void OptionsDialog::showGhostMask() {
  const GhostMaskOverlay& mask = preview_->ghostMask();
  const QImage& picture = w_.viewer->picture();
  const bool usable = mask.enabled() && !picture.isNull();
  QCheckBox* box = w_.showGhostMask;
  box->setEnabled(usable);
  {
    const QSignalBlocker quiet(box);
    box->setChecked(usable && mask.checked());
  }
  // A picture that could not be decoded has nothing to tint either.
  box->setToolTip(QString::fromStdString(picture.isNull() ? GhostMaskOverlay::toolTipFor(GhostMaskState::NoPicture)
                                                                 : mask.toolTip()));
  QImage tinted;
  if (box->isChecked()) {
    tinted = picture.copy();
    if (!mask.tint({tinted.bits(), tinted.width(), tinted.height(), static_cast<size_t>(tinted.bytesPerLine())}))
      tinted = QImage();
  }
  w_.viewer->setOverlay(tinted);
}
