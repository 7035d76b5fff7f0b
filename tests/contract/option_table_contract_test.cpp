// The option table against both of its readers: every flag it names is one
// the engine scans, a fresh configuration of the front end leaves out every
// option whose value the engine has as its default anyway, and the settings
// file stores every row under its key.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/options/option_table.h"
#include "engine/app/command_line.h"
#include "engine/app/params.h"
#include "frontend/config/engine_command.h"
#include "frontend/options_dialog/fusion_presets.h"
#include "frontend/config/ini_file.h"
#include "frontend/config/orvane_config.h"
#include "frontend/config/orvane_settings.h"
#include "frontend/util/conversions.h"

#include "tests/frontend/config_fixtures.h"
#include "tests/frontend/program_folder_fixture.h"

namespace {

ScanResult scan(const std::vector<std::string>& args) {
  std::vector<const char*> argv = {"orvane"};
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  const ScanResult result = scanArguments(static_cast<int>(argv.size()), argv.data());
  gParams = FusionParams{};
  return result;
}

TEST(OptionTableEngine, EveryFlagIsOneTheEngineScans) {
  for (const OptionRow& row : kOptionTable)
    for (const char* flag : {row.flag, row.otherFlag}) {
      if (!flag) continue;
      SCOPED_TRACE(flag);
      std::string arg = flag;
      if (arg.back() == '=') arg += kDeghostLevelNames[0];
      // A value for options that take one, an input name for the others.
      const ScanResult result = scan({arg, "1", "a.tif"});
      EXPECT_EQ(result.outcome, ScanOutcome::Run) << result.option;
    }
  // The guard itself: a flag the engine does not know is refused.
  EXPECT_EQ(scan({"--wExposure3", "1"}).outcome, ScanOutcome::UnknownOption);
}

// The engine's own default, as the single-precision value the builder
// compares with.
bool frontEndSendsTheEngineDefault(const OptionRow& row) {
  return static_cast<float>(toEngineUnit(row.id, row.frontEndDefault)) ==
         static_cast<float>(row.engineDefault);
}

bool holds(const std::vector<std::string>& argv, const char* flag) {
  return flag && std::find(argv.begin(), argv.end(), flag) != argv.end();
}

class OptionTableFrontEnd : public ProgramFolderTest {};

// A fresh configuration's command, with every preset and both kinds of
// run: an option whose value is the engine's default is left out. The
// focus presets send -t with every focus blend, whatever its value.
TEST_F(OptionTableFrontEnd, FreshConfigurationSendsNoOptionAtTheEngineDefault) {
  int checked = 0;
  for (const int preset : {PRESET_EXPOSURE, PRESET_FOCUS, PRESET_CUSTOM, PRESET_AUTO})
    for (const bool preview : {false, true}) {
      OrvaneConfig config;
      config.fusionPreset = preset;
      const EngineCommand cmd =
          buildEngineCommandLine(config, {"/p/a.tif", "/p/b.tif"}, preview, false, "/p/out.tif",
                                 {320, 240}, "/usr/bin/orvane");
      SCOPED_TRACE(cmd.text);
      for (const OptionRow& row : kOptionTable) {
        if (!row.storedByFrontEnd() || !frontEndSendsTheEngineDefault(row)) continue;
        if (row.id == OptionId::PreservationStrength) continue;
        SCOPED_TRACE(row.flag);
        EXPECT_FALSE(holds(cmd.argv, row.flag));
        EXPECT_FALSE(holds(cmd.argv, row.otherFlag));
        ++checked;
      }
    }
  EXPECT_GT(checked, 8 * 30);
}

// Only the rows whose fresh value differs from the engine's may appear in
// a fresh configuration's command of the default preset.
TEST_F(OptionTableFrontEnd, FreshConfigurationSendsOnlyRowsThatDifferFromTheEngine) {
  OrvaneConfig config;
  const EngineCommand cmd = buildEngineCommandLine(config, {"/p/a.tif"}, false, false, "/p/out.tif",
                                                   {320, 240}, "/usr/bin/orvane");
  SCOPED_TRACE(cmd.text);
  for (const std::string& arg : cmd.argv) {
    const OptionRow* row = findOptionByFlag(arg);
    if (!row) continue;
    SCOPED_TRACE(arg);
    EXPECT_TRUE(!frontEndSendsTheEngineDefault(*row) || row->id == OptionId::PreservationStrength);
  }
  EXPECT_TRUE(holds(cmd.argv, optionRow(OptionId::HaloFree).flag));
}

// The value stored under a row's key, as a number (True/False as 1/0).
double storedNumber(const IniFile& ini, const OptionRow& row) {
  const std::optional<std::string> text = ini.get(row.settingsSection, row.settingsKey);
  EXPECT_TRUE(text.has_value()) << row.settingsSection << "/" << row.settingsKey;
  if (!text) return -12345;
  if (*text == "True") return 1;
  if (*text == "False") return 0;
  return std::strtod(text->c_str(), nullptr);
}

class OptionTableSettings : public ProgramFolderTest {
 protected:
  void SetUp() override {
    ProgramFolderTest::SetUp();
    const char* old = std::getenv("XDG_CONFIG_HOME");
    oldHome_ = old ? old : "";
    hadHome_ = old != nullptr;
    setenv("XDG_CONFIG_HOME", dir_.path().c_str(), 1);
  }
  void TearDown() override {
    if (hadHome_) setenv("XDG_CONFIG_HOME", oldHome_.c_str(), 1);
    else unsetenv("XDG_CONFIG_HOME");
    ProgramFolderTest::TearDown();
  }

 private:
  std::string oldHome_;
  bool hadHome_ = false;
};

TEST_F(OptionTableSettings, FreshFileStoresEveryRowsDefaultUnderItsKey) {
  const OrvaneSettings fresh;
  const IniFile ini = IniFile::parse(fresh.toIniText());
  for (const OptionRow& row : kOptionTable) {
    if (!row.storedByFrontEnd()) continue;
    SCOPED_TRACE(row.settingsKey);
    EXPECT_FLOAT_EQ(static_cast<float>(storedNumber(ini, row)), static_cast<float>(row.frontEndDefault));
  }
}

// Every row's key is written from its own value and read back into it: a
// configuration with every value changed survives the file, and changes
// every row's stored text.
TEST_F(OptionTableSettings, EveryRowRoundTripsThroughTheFile) {
  const IniFile freshIni = IniFile::parse(OrvaneSettings().toIniText());
  OrvaneSettings written;
  changeEveryStoredValue(*written.config);
  const std::string text = written.toIniText();
  const IniFile ini = IniFile::parse(text);
  for (const OptionRow& row : kOptionTable) {
    if (!row.storedByFrontEnd()) continue;
    SCOPED_TRACE(row.settingsKey);
    EXPECT_NE(storedNumber(ini, row), storedNumber(freshIni, row));
  }
  OrvaneSettings read;
  ASSERT_TRUE(read.readFromIni(ini));
  EXPECT_EQ(read.toIniText(), text);
}

}  // namespace
