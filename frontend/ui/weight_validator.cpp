/*
 * Maps the three states of weightTextState onto Qt's validator states; the cursor position is
 * never moved.
 */
#include "frontend/ui/weight_validator.h"

#include "frontend/options_dialog/weight_text.h"

QValidator::State WeightValidator::validate(QString& input, int&) const {
  switch (weightTextState(input.toStdString())) {
    case WeightTextState::Acceptable: return Acceptable;
    case WeightTextState::Intermediate: return Intermediate;
    case WeightTextState::Invalid: break;
  }
  return Invalid;
}
