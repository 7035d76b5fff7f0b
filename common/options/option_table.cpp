/*
 * Finds option rows by flag or by settings section and key, scanning kOptionTable in order and
 * returning the first match or null.
 */
#include "common/options/option_table.h"

const OptionRow* findOptionByFlag(std::string_view flag) {
  for (const OptionRow& row : kOptionTable)
    if (flag == row.flag || (row.otherFlag && flag == row.otherFlag)) return &row;
  return nullptr;
}

const OptionRow* findOptionBySettingsKey(std::string_view section, std::string_view key) {
  for (const OptionRow& row : kOptionTable)
    if (row.storedByFrontEnd() && section == row.settingsSection && key == row.settingsKey) return &row;
  return nullptr;
}
