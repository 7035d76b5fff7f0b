// Small pieces shared by the builders of the options dialog's tabs.
#pragma once

#include <QString>

#include "frontend/options_dialog/option_resets.h"
#include "frontend/options_dialog/option_sliders.h"

class QGridLayout;
class QGroupBox;
class QLabel;
class QObject;
class QWidget;
struct OptionsWidgets;

// A group box with a title.
QGroupBox* makeGroup(const QString& title);
// A label in the dark blue of the section headings.
QLabel* makeHeading(const QString& text, const QString& toolTip = QString());
// Gives a widget the dark blue of the section headings.
void paintHeading(QWidget* widget);
// A "Reset" button for a group, right-aligned in the next row of grid.
void addResetButton(OptionsWidgets& w, QGridLayout* grid, int row, ResetGroup group);
// A slider row, kept in w.sliders.
void addSliderRow(OptionsWidgets& w, OptionSlider slider, QGridLayout* grid, int row, bool withValueField,
                  QObject* owner);

// The tab pages and the right column of the first tab.
QWidget* buildGeneralTab(OptionsWidgets& w, QObject* owner, class OptionsController& controller);
QWidget* buildRightColumn(OptionsWidgets& w, QObject* owner, class OptionsController& controller);
QWidget* buildAdvancedTab(OptionsWidgets& w, QObject* owner);
