/*
 * Builds small parts of the options dialog's tab pages: titled group boxes, dark-blue headings,
 * reset buttons and slider rows. Reset buttons and slider rows are also recorded in the shared
 * OptionsWidgets, where the dialog later finds them to connect them.
 */
#include "frontend/ui/options_builders.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include "frontend/ui/options_widgets.h"
#include "frontend/ui/slider_row.h"

QGroupBox* makeGroup(const QString& title) { return new QGroupBox(title); }

void paintHeading(QWidget* widget) {
  QPalette p = widget->palette();
  p.setColor(QPalette::WindowText, QColor(0, 0, 192));
  // ButtonText is set as well, for widgets that draw their text in the button role.
  p.setColor(QPalette::ButtonText, QColor(0, 0, 192));
  widget->setPalette(p);
}

QLabel* makeHeading(const QString& text, const QString& toolTip) {
  auto* label = new QLabel(text);
  paintHeading(label);
  if (!toolTip.isEmpty()) label->setToolTip(toolTip);
  return label;
}

void addResetButton(OptionsWidgets& w, QGridLayout* grid, int row, ResetGroup group) {
  auto* button = new QPushButton(QStringLiteral("Reset"));
  button->setToolTip(QStringLiteral("Reset all parameters in this frame to defaults"));
  // Spans every column the grid has so far, or one if it has none, so the button sits at the row's
  // right edge; columns added later are not spanned.
  grid->addWidget(button, row, 0, 1, grid->columnCount() > 0 ? grid->columnCount() : 1, Qt::AlignRight);
  w.resetButtons.emplace_back(button, group);
}

void addSliderRow(OptionsWidgets& w, OptionSlider slider, QGridLayout* grid, int row, bool withValueField,
                  QObject* owner) {
  w.sliders[sliderIndex(slider)] = new SliderRow(slider, grid, row, withValueField, owner);
}
