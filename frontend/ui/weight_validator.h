// The weight fields' validator: refuses at the field what is no weight,
// so such text never reaches the configuration.
#pragma once

#include <QValidator>

class WeightValidator : public QValidator {
 public:
  using QValidator::QValidator;
  State validate(QString& input, int& position) const override;
};
