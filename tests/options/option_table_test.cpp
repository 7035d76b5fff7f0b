// The option table on its own: rows that contradict themselves or each
// other would reach the engine and the front end alike.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <utility>

#include "common/options/option_table.h"

namespace {

// Traces name each row by its main flag.
std::string nameOf(const OptionRow& row) { return row.flag; }

TEST(OptionTable, EveryDefaultLiesInItsRange) {
  for (const OptionRow& row : kOptionTable) {
    SCOPED_TRACE(nameOf(row));
    if (!row.hasRange()) continue;
    EXPECT_LT(row.minimum, row.maximum);
    EXPECT_GE(row.engineDefault, row.minimum);
    EXPECT_LE(row.engineDefault, row.maximum);
    // The front end's default may be in another unit, so it is converted with toEngineUnit before
    // the range check. For example, PreservationStrength 10 is sent as 0.1.
    if (!row.storedByFrontEnd()) continue;
    // The front end's fresh value, as the engine receives it.
    const double sent = toEngineUnit(row.id, row.frontEndDefault);
    EXPECT_GE(sent, row.minimum);
    EXPECT_LE(sent, row.maximum);
  }
}

TEST(OptionTable, ValuesFitTheirType) {
  for (const OptionRow& row : kOptionTable) {
    SCOPED_TRACE(nameOf(row));
    // Both defaults are checked: a Switch is 0 or 1, an Integer or Choice has no fraction, and a
    // Decimal is finite.
    for (const double value : {row.engineDefault, row.frontEndDefault}) {
      switch (row.type) {
        case OptionType::Switch:
          EXPECT_TRUE(value == 0 || value == 1) << value;
          break;
        case OptionType::Integer:
        case OptionType::Choice:
          EXPECT_EQ(value, std::trunc(value));
          break;
        case OptionType::Decimal:
          EXPECT_TRUE(std::isfinite(value));
          break;
      }
    }
    // A choice names its range; a conversion belongs to a front-end value.
    if (row.type == OptionType::Choice) {
      EXPECT_TRUE(row.hasRange());
    }
    if (row.frontEndUnit != FrontEndUnit::Same) {
      EXPECT_TRUE(row.storedByFrontEnd());
    }
  }
  // Compression's maximum is the last index of kCompressionNames, while Deghost's maximum equals
  // the count of kDeghostLevelNames.
  EXPECT_EQ(optionRow(OptionId::Compression).maximum + 1, static_cast<double>(kCompressionNames.size()));
  EXPECT_EQ(optionRow(OptionId::Deghost).maximum, static_cast<double>(kDeghostLevelNames.size()));
}

// -b is the one flag with two rows: a signed shift sets either side.
TEST(OptionTable, FlagsAreUniqueAndFoundAgain) {
  std::map<std::string, OptionId> seen;
  for (const OptionRow& row : kOptionTable) {
    // Each row's main flag and optional second flag are checked; a null flag is skipped.
    for (const char* flag : {row.flag, row.otherFlag}) {
      if (!flag) continue;
      SCOPED_TRACE(flag);
      EXPECT_EQ(flag[0], '-');
      const auto [it, added] = seen.emplace(flag, row.id);
      // emplace reports a flag already seen. The only sharing allowed is a BracketDown row reusing
      // a flag first met in the BracketUp row, and lookups then return the first row.
      if (!added) {
        EXPECT_TRUE(it->second == OptionId::BracketUp && row.id == OptionId::BracketDown)
            << "shared with another row";
      }
      const OptionRow* found = findOptionByFlag(flag);
      ASSERT_NE(found, nullptr);
      EXPECT_EQ(found->id, added ? row.id : it->second);
    }
  }
  // Unknown flags, the long form and the empty text all find no row.
  EXPECT_EQ(findOptionByFlag("-q"), nullptr);
  EXPECT_EQ(findOptionByFlag("--wexposure1"), nullptr);
  EXPECT_EQ(findOptionByFlag(""), nullptr);
}

TEST(OptionTable, SettingsKeysAreUniqueAndFoundAgain) {
  std::set<std::pair<std::string, std::string>> seen;
  for (const OptionRow& row : kOptionTable) {
    SCOPED_TRACE(nameOf(row));
    // A settings section and its key are both present or both null.
    EXPECT_EQ(row.settingsSection == nullptr, row.settingsKey == nullptr);
    if (!row.storedByFrontEnd()) {
      // Rows the front end does not store must leave their front-end default at 0.
      EXPECT_EQ(row.frontEndDefault, 0) << "a default the front end never uses";
      continue;
    }
    // Each (section, key) pair may belong to one row only.
    EXPECT_TRUE(seen.emplace(row.settingsSection, row.settingsKey).second) << row.settingsKey;
    const OptionRow* found = findOptionBySettingsKey(row.settingsSection, row.settingsKey);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->id, row.id);
  }
  EXPECT_EQ(findOptionBySettingsKey("Fusion", "fusionPreset"), nullptr);
  EXPECT_EQ(findOptionBySettingsKey("Output", "gamma"), nullptr);
}

// Each usage line begins with its own flag, ends its lines, and prints at
// most its default (the usage text is one printf format).
TEST(OptionTable, UsageLinesNameTheirFlags) {
  for (const OptionRow& row : kOptionTable) {
    if (!row.usageLine) continue;
    SCOPED_TRACE(nameOf(row));
    const std::string line = row.usageLine;
    // Every usage line starts with two spaces.
    EXPECT_EQ(line.rfind("  ", 0), 0u);
    const size_t flagEnd = 2 + std::strlen(row.flag);
    EXPECT_EQ(line.rfind(std::string("  ") + row.flag, 0), 0u) << line;
    // The flag must end where the character after it is a space or '['. This way a flag such as
    // "-b" cannot pass on a line for a longer flag that merely starts with it.
    EXPECT_TRUE(line.size() > flagEnd && (line[flagEnd] == ' ' || line[flagEnd] == '[')) << line;
    EXPECT_EQ(line.back(), '\n');
    size_t conversions = 0;
    // Every '%' is counted; at most one is allowed, so the format takes at most one argument.
    for (size_t at = line.find('%'); at != std::string::npos; at = line.find('%', at + 1)) ++conversions;
    EXPECT_LE(conversions, 1u);
    if (conversions == 1) {
      // A whole-number type must print with %d, and a Decimal with %.2f.
      const bool whole = row.type != OptionType::Decimal;
      EXPECT_NE(line.find(whole ? "%d" : "%.2f"), std::string::npos) << line;
    }
  }
}

TEST(OptionTable, FrontEndUnitsBecomeTheEnginesValues) {
  struct Case {
    OptionId id;
    double frontEnd;
    double engine;
  };
  // Percent-like values are divided by 100 (10 → 0.1). NoiseColourFactor is also inverted, 100 → 0
  // and 0 → 1, while Gamma passes unchanged.
  const Case cases[] = {
      {OptionId::PreservationStrength, 10, 0.1},
      {OptionId::NoiseLumaThreshold, 0, 0},
      {OptionId::NoiseColourThreshold, 100, 1},
      {OptionId::NoiseLumaFactor, 60, 0.4},
      {OptionId::NoiseColourFactor, 100, 0},
      {OptionId::NoiseColourFactor, 0, 1},
      {OptionId::Gamma, 2.5, 2.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(optionRow(c.id).flag);
    EXPECT_DOUBLE_EQ(toEngineUnit(c.id, c.frontEnd), c.engine);
  }
}

// Member initialisers read the table at compile time.
static_assert(engineDefault<int>(OptionId::Iterations) == 2);
// Evaluated at compile time: HaloFree is on by default in the front end but off in the engine.
static_assert(frontEndDefault<bool>(OptionId::HaloFree) && !engineDefault<bool>(OptionId::HaloFree));

}  // namespace
