// Settings files: the written format, reading it back, and the reader's
// handling of odd, hand-edited and broken files.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "frontend/config/ini_file.h"
#include "frontend/config/orvane_config.h"
#include "frontend/config/orvane_settings.h"
#include "frontend/config/settings_commands.h"
#include "frontend/util/app_error.h"
#include "frontend/util/gui_services.h"
#include "tests/frontend/config_fixtures.h"
#include "tests/support/test_support.h"

namespace {

// One recorded message box, as the handler installed in SetUp receives it.
struct Box {
  std::string text, title;
};

// Every test runs with its own configuration folder and records the
// message boxes and debug log lines.
class Settings : public ::testing::Test {
 protected:
  // Points XDG_CONFIG_HOME at a fresh temporary folder so settings files land there, and installs
  // handlers that record boxes and log lines; setMessageBoxHandler and setDebugLogHandler return
  // the handlers they replace, which are kept for TearDown.
  void SetUp() override {
    const char* old = std::getenv("XDG_CONFIG_HOME");
    // The flag tells an unset variable from one set to an empty string, so TearDown can restore
    // the exact previous state.
    hadXdg_ = old != nullptr;
    if (old) oldXdg_ = old;
    setenv("XDG_CONFIG_HOME", home_.path().c_str(), 1);
    oldBox_ = setMessageBoxHandler([this](const std::string& text, const std::string& title, MsgBoxIcon) {
      boxes.push_back({text, title});
    });
    oldLog_ = setDebugLogHandler([this](const std::string& line) { log.push_back(line); });
  }
  // Puts back the earlier handlers and the previous XDG_CONFIG_HOME, unsetting it when it was
  // unset, so no test leaks its folder or recorders into the next.
  void TearDown() override {
    setMessageBoxHandler(oldBox_);
    setDebugLogHandler(oldLog_);
    if (hadXdg_) setenv("XDG_CONFIG_HOME", oldXdg_.c_str(), 1);
    else unsetenv("XDG_CONFIG_HOME");
  }
  // Reads text as a settings file into s.
  bool readText(OrvaneSettings& s, const std::string& text) {
    // Every call overwrites the same in.tft, so successive calls on one OrvaneSettings apply file
    // after file onto the same configuration.
    testsupport::writeFile(home_.file("in.tft"), text);
    return s.readFromDisk(home_.file("in.tft"));
  }

  testsupport::TempDir home_;
  std::vector<Box> boxes;
  std::vector<std::string> log;

 private:
  bool hadXdg_ = false;
  std::string oldXdg_;
  MessageBoxHandler oldBox_;
  DebugLogHandler oldLog_;
};

TEST_F(Settings, ProgramSettingsFileLivesInTheDataFolder) {
  OrvaneSettings s;
  // The program file path comes from XDG_CONFIG_HOME, and constructing OrvaneSettings already
  // creates its folder.
  EXPECT_EQ(s.filename, home_.path() + "/Orvane Pro/Orvane Pro.ini");
  EXPECT_TRUE(testsupport::pathExists(home_.path() + "/Orvane Pro"));
  EXPECT_EQ(s.extractEXIFFromRaw, 0);
  // Only the last 7 characters are compared, so the check holds wherever the engine program lies.
  EXPECT_EQ(s.orvaneLocation.substr(s.orvaneLocation.size() - 7), "/orvane");
  ASSERT_TRUE(s.config);
  s.lastUsedDirectory = "/photos";
  s.config->jpegQuality = 77;
  // saveToDisk and readFromDisk without a path use the program file in filename.
  ASSERT_TRUE(s.saveToDisk());
  OrvaneSettings again;
  ASSERT_TRUE(again.readFromDisk());
  EXPECT_EQ(again.config->jpegQuality, 77);
  EXPECT_EQ(again.lastUsedDirectory, "/photos");
  EXPECT_TRUE(boxes.empty());
}

TEST_F(Settings, WrittenFormat) {
  OrvaneSettings s;
  s.config->rawNoiseThreshold = 100;
  s.config->wrap360 = true;
  s.config->gamma = 2.5f;
  s.config->configWidth = 640;  // logical pixels, written as twips
  s.config->configLeft = -8;
  const std::string text = s.toIniText();
  const std::string version = std::string(ORVANE_VERSION);
  // Only the text before the first dot of the version is compared; rfind with position 0 works as
  // a starts-with test.
  const std::string major = version.substr(0, version.find('.'));
  EXPECT_EQ(text.rfind("[General]\nVersion=" + major + ".", 0), 0u) << text;
  // Sections are separated by one blank line and booleans are written as True or False.
  EXPECT_NE(text.find("\n\n[ExposureCurve]\ncurveBrightness=0\ncurveContrast=0\ncurveShadows=0\n"
                      "curveHighlights=0\ncurveFloorShadow=0.1\ncurveFloorHighlight=0.1\n\n[Misc]\n"
                      "assignNewBatchID=False\n\n[Output]\noutputBitDepth=0\ncompression=0\njpegQuality=90\n"
                      "wrap360=True\nkeepFocusBlended=False\ncopyMetadata=True\n\n[Levels]\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("\nrawNoiseThreshold=100\n"), std::string::npos);
  EXPECT_NE(text.find("\ncolorSpace=0\ngamma=2.5\nexposureDiffThreshold=0.33\nalignImages=0\nalignCrop=False\nreduceHalos=True\ndeghostLevel=0\nfocusStack=True\n\n[Raw]\n"),
                      std::string::npos)
      << text;
  // Geometry is stored at 15 twips per logical pixel: 640 becomes 9600 and -8 becomes -120.
  EXPECT_NE(text.find("\nconfigWidth=9600\nconfigHeight=0\nconfigLeft=-120\nconfigTop=0\n"), std::string::npos)
      << text;
  EXPECT_NE(text.find("\nconfigWindowState=0\nlastUsedDirectory=\n"), std::string::npos);
  const char* order[] = {"[General]", "[ExposureCurve]", "[Misc]", "[Output]", "[Levels]",
                         "[NoiseReduction]", "[Fusion]", "[Raw]", "[GUI]"};
  size_t last = 0;
  // find returns the first occurrence and each section must come no earlier than the previous one,
  // which fixes the order of sections in the text.
  for (const char* section : order) {
    size_t at = text.find(section);
    ASSERT_NE(at, std::string::npos) << section;
    EXPECT_GE(at, last) << section;
    last = at;
  }
}

// Values changed by the fixture, saved and read into a fresh object, must match the originals in
// full except imageName, which the file does not hold.
TEST_F(Settings, EveryStoredKeyRoundTrips) {
  OrvaneSettings s;
  changeEveryStoredValue(*s.config);
  // The folder name holds blanks, brackets and a backslash, all of which must survive writing and
  // reading.
  s.lastUsedDirectory = "/home/me/Pictures/2024 Trip [raw]\\x";
  ASSERT_TRUE(s.saveToDisk(home_.file("all.tft")));

  OrvaneSettings r;
  ASSERT_TRUE(r.readFromDisk(home_.file("all.tft")));
  // The values that are not stored keep the reader's own.
  OrvaneConfig expected = *s.config;
  // Copying the reader's imageName takes that field out of the comparison.
  expected.imageName = r.config->imageName;
  EXPECT_EQ(r.config->toString(), expected.toString());
  EXPECT_EQ(r.config->focusHighlightPreservationStrength, 45);  // not in the dump
  EXPECT_EQ(r.config->gamma, 3.7f);
  EXPECT_EQ(r.config->exposureDiffThreshold, 1.25f);
  EXPECT_EQ(r.config->alignImages, 2);  // not in the dump either
  EXPECT_TRUE(r.config->alignCrop);
  EXPECT_FALSE(r.config->copyMetadata);  // stored in [Output]
  EXPECT_EQ(r.config->deghostLevel, 3);
  EXPECT_EQ(r.lastUsedDirectory, s.lastUsedDirectory);
  EXPECT_TRUE(boxes.empty());
}

// A file saved with defaults has no keys for these values, so reading it must keep what s had
// before: highlight reconstruction, preview scale, image name and file list.
TEST_F(Settings, NotStoredValuesAreLeftAlone) {
  OrvaneSettings s;
  s.config->reconstructHighlights = 3;
  s.config->previewScale = 0.5f;
  s.config->imageName = "/out.tif";
  s.config->imageFiles.resize(2);
  OrvaneSettings d;
  d.saveToDisk(home_.file("defaults.tft"));
  ASSERT_TRUE(s.readFromDisk(home_.file("defaults.tft")));
  EXPECT_EQ(s.config->reconstructHighlights, 3);
  EXPECT_EQ(s.config->previewScale, 0.5f);
  EXPECT_EQ(s.config->imageName, "/out.tif");
  EXPECT_EQ(s.config->imageFiles.size(), 2u);
}

// CRLF line ends are accepted; only the three listed keys change, plus reduceHalos and focusStack,
// which the file leaves out and which therefore turn on.
TEST_F(Settings, OnlyAFusionSectionChangesOnlyFusionValues) {
  OrvaneSettings s;
  changeEveryStoredValue(*s.config);
  s.config->iterationCount = 2;
  OrvaneConfig before = *s.config;
  ASSERT_TRUE(readText(s, "[Fusion]\r\niterationCount=1\r\nbracketUp=3\r\nweightCombineMode1=1\r\n"));
  before.iterationCount = 1;
  before.bracketUp = 3;
  before.weightCombineMode1 = 1;
  before.reduceHalos = true;  // a file without the key turns the halo-free blend on
  before.focusStack = true;   // and the focus stack
  EXPECT_EQ(s.config->toString(), before.toString());
}

// Files written before the halo-free blend existed get it, as a fresh
// configuration does; one that turned it off keeps it off.
TEST_F(Settings, ReduceHalosIsOnUnlessTheFileTurnsItOff) {
  OrvaneSettings s;
  s.config->reduceHalos = false;
  // The flag was off before this read, and a file without the key turns it on; False and 0 both
  // read as off, True as on.
  ASSERT_TRUE(readText(s, "[Fusion]\ngamma=2.5\n"));
  EXPECT_TRUE(s.config->reduceHalos);
  ASSERT_TRUE(readText(s, "[Fusion]\nreduceHalos=False\n"));
  EXPECT_FALSE(s.config->reduceHalos);
  ASSERT_TRUE(readText(s, "[Fusion]\nreduceHalos=0\n"));
  EXPECT_FALSE(s.config->reduceHalos);
  ASSERT_TRUE(readText(s, "[Fusion]\nreduceHalos=True\n"));
  EXPECT_TRUE(s.config->reduceHalos);
}

// The same for the focus stack of the Focus and Auto blend presets.
TEST_F(Settings, FocusStackIsOnUnlessTheFileTurnsItOff) {
  OrvaneSettings s;
  for (const auto& [text, on] : std::vector<std::pair<std::string, bool>>{
           {"[Fusion]\ngamma=2.5\n", true},
           {"[Fusion]\nfocusStack=False\n", false},
           {"[Fusion]\nfocusStack=0\n", false},
           {"[Fusion]\nfocusStack=True\n", true}}) {
    // Starting from the opposite value shows that the file, not the earlier state, decides the
    // result.
    s.config->focusStack = !on;
    ASSERT_TRUE(readText(s, text));
    EXPECT_EQ(s.config->focusStack, on) << text;
  }
}

// One settings file text and what the reader makes of it.
struct ReadCase {
  // Also used as the suffix of the generated test name.
  const char* name;
  std::string text;
  std::function<void(const OrvaneConfig&)> check;
};

// Deriving from Settings gives each parameter case its own folder and recorded boxes.
class ReadValues : public Settings, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(ReadValues, Converts) {
  OrvaneSettings s;
  EXPECT_TRUE(readText(s, GetParam().text));
  // The streamed text is evaluated only when the expectation fails, that is when boxes is not
  // empty, so boxes[0] exists then.
  EXPECT_TRUE(boxes.empty()) << boxes[0].text;
  GetParam().check(*s.config);
}

const ReadCase kReadCases[] = {
    {"decimalComma", "[ExposureCurve]\ncurveContrast=0,5\n",
     [](const OrvaneConfig& c) { EXPECT_EQ(c.curveContrast, 0.5f); }},
    {"floatLeadingNumber", "[Levels]\nlevelsFactor= 1.25abc\nlevelsWeight=abc\n",
     [](const OrvaneConfig& c) { EXPECT_EQ(c.levelsFactor, 1.25f); EXPECT_EQ(c.levelsWeight, 0.0f); }},
    {"floatExponent", "[Raw]\nrawCARed=1.5E-3\n", [](const OrvaneConfig& c) { EXPECT_EQ(c.rawCARed, 0.0015f); }},
    {"modesFixedUp", "[Fusion]\nweightCombineMode1=3\nweightCombineMode2=2\n",
     [](const OrvaneConfig& c) { EXPECT_EQ(c.weightCombineMode1, 1); EXPECT_EQ(c.weightCombineMode2, 1); }},
    {"negativeModeKept", "[Fusion]\nweightCombineMode2=-1\n",
     [](const OrvaneConfig& c) { EXPECT_EQ(c.weightCombineMode2, -1); }},
    {"iterationsRounded", "[Fusion]\niterationCount=1.5\nfusionPreset=0,4\n",
     [](const OrvaneConfig& c) { EXPECT_EQ(c.iterationCount, 2); EXPECT_EQ(c.fusionPreset, 0); }},
    {"qualityTieToEven", "[Output]\njpegQuality=89.5\n", [](const OrvaneConfig& c) { EXPECT_EQ(c.jpegQuality, 90); }},
    {"qualityTieDown", "[Output]\njpegQuality= 88.5 \n", [](const OrvaneConfig& c) { EXPECT_EQ(c.jpegQuality, 88); }},
    {"bitDepthComma", "[Output]\noutputBitDepth=8,4\n", [](const OrvaneConfig& c) { EXPECT_EQ(c.outputBitDepth, 8); }},
    {"bitDepthText", "[Output]\noutputBitDepth=sixteen\n", [](const OrvaneConfig& c) { EXPECT_EQ(c.outputBitDepth, 0); }},
    {"boolTrueLower", "[Output]\nwrap360=true\n", [](const OrvaneConfig& c) { EXPECT_TRUE(c.wrap360); }},
    {"boolMinusOne", "[Output]\nwrap360=-1\n", [](const OrvaneConfig& c) { EXPECT_TRUE(c.wrap360); }},
    {"boolZero", "[Output]\nwrap360=0\nkeepFocusBlended=FALSE\n[Misc]\nassignNewBatchID=TrUe\n",
     [](const OrvaneConfig& c) { EXPECT_FALSE(c.wrap360); EXPECT_FALSE(c.keepFocusBlended); EXPECT_TRUE(c.assignNewBatchID); }},
    {"caseInsensitiveNames", "[fusion]\nITERATIONCOUNT=1\n  [ Raw ]  \n  rawnoisethreshold = 250 \n",
     [](const OrvaneConfig& c) { EXPECT_EQ(c.iterationCount, 1); EXPECT_EQ(c.rawNoiseThreshold, 250); }},
    {"firstMatchWins", "[Output]\njpegQuality=70\njpegQuality=80\n[Output]\ncompression=1\n",
     [](const OrvaneConfig& c) { EXPECT_EQ(c.jpegQuality, 70); EXPECT_EQ(c.compression, 0); }},
    {"emptyValueKeepsValue", "[Output]\njpegQuality=\n[GUI]\nlastUsedDirectory=\n",
     [](const OrvaneConfig& c) { EXPECT_EQ(c.jpegQuality, 90); }},
    {"commentsAndNoise", "; comment\nstray line\nkey=before any section\n[Output]\n;jpegQuality=10\njpegQuality=+12\n",
     [](const OrvaneConfig& c) { EXPECT_EQ(c.jpegQuality, 12); }},
    {"gammaAndThreshold", "[Fusion]\ngamma=3\nexposureDiffThreshold=0,5\n",
     [](const OrvaneConfig& c) { EXPECT_EQ(c.gamma, 3.0f); EXPECT_EQ(c.exposureDiffThreshold, 0.5f); }},
    {"gammaAndThresholdAboveTheirRanges", "[Fusion]\ngamma=9\nexposureDiffThreshold=2.5\n",
     [](const OrvaneConfig& c) { EXPECT_EQ(c.gamma, 5.0f); EXPECT_EQ(c.exposureDiffThreshold, 2.0f); }},
    {"gammaAndThresholdBelowTheirRanges", "[Fusion]\ngamma=0.5\nexposureDiffThreshold=0\n",
     [](const OrvaneConfig& c) { EXPECT_EQ(c.gamma, 1.0f); EXPECT_EQ(c.exposureDiffThreshold, 0.01f); }},
    {"gammaAndThresholdMissingKeepDefaults", "[Fusion]\niterationCount=1\n",
     [](const OrvaneConfig& c) { EXPECT_EQ(c.gamma, 2.2f); EXPECT_EQ(c.exposureDiffThreshold, 0.33f); }},
    {"quotedValues",
     "[Output]\njpegQuality=\"95\"\nwrap360= \"True\" \n[Fusion]\ngamma=\"3\"\niterationCount=\"1\"\n",
     [](const OrvaneConfig& c) {
       // Outer blanks are trimmed and then one pair of surrounding quotes is removed before
       // conversion; the next case shows that doubled or unmatched quotes leave text that reads as
       // 0.
       EXPECT_EQ(c.jpegQuality, 95); EXPECT_TRUE(c.wrap360); EXPECT_EQ(c.gamma, 3.0f); EXPECT_EQ(c.iterationCount, 1); }},
    {"onlyOnePairOfQuotesIsDropped", "[Levels]\nlevelsFactor=\"\"2\"\"\nlevelsWeight=\"0.25\n",
     [](const OrvaneConfig& c) { EXPECT_EQ(c.levelsFactor, 0.0f); EXPECT_EQ(c.levelsWeight, 0.0f); }},
    // The dialog's geometry: twips in the file, logical pixels in the configuration.
    {"wholeNumberForms", "[GUI]\nconfigLeft=-1200\nconfigTop=3e3\nconfigWidth=30,5\nconfigHeight=7\n",
     [](const OrvaneConfig& c) {
       // The file holds twips, divided by 15 into logical pixels: -1200 gives -80, 3e3 (3000)
       // gives 200, 30,5 gives 2, and 7 is less than one pixel and gives 0.
       EXPECT_EQ(c.configLeft, -80); EXPECT_EQ(c.configTop, 200); EXPECT_EQ(c.configWidth, 2);
       EXPECT_EQ(c.configHeight, 0); }},
};

// The case name becomes the suffix of the test name, so it must be letters and digits only.
INSTANTIATE_TEST_SUITE_P(Cases, ReadValues, ::testing::ValuesIn(kReadCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Reading stops at the first value that cannot be converted: keys before it are applied,
// jpegQuality and every later key keep their values, and one box reports the error.
TEST_F(Settings, UnreadableValueStopsTheReadingThere) {
  OrvaneSettings s;
  EXPECT_FALSE(readText(s,
                        "[ExposureCurve]\ncurveBrightness=1.5\n[Misc]\nassignNewBatchID=True\n"
                        "[Output]\ncompression=1\njpegQuality=abc\nwrap360=True\n"
                        "[Fusion]\nweightCombineMode1=3\niterationCount=1\n"));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "readFromDisk: Error 13: Type mismatch");
  EXPECT_EQ(s.config->curveBrightness, 1.5f);
  EXPECT_TRUE(s.config->assignNewBatchID);
  EXPECT_EQ(s.config->compression, 1);
  EXPECT_EQ(s.config->jpegQuality, 90);
  EXPECT_FALSE(s.config->wrap360);
  EXPECT_EQ(s.config->iterationCount, 2);
  EXPECT_EQ(s.config->weightCombineMode1, 1);  // not read, so not fixed up either
}

struct BadValue {
  std::string text;
  std::string message;
};

class BadValues : public Settings, public ::testing::WithParamInterface<BadValue> {};

// Each bad value fails the whole read with exactly one box carrying its error text.
TEST_P(BadValues, AreReported) {
  OrvaneSettings s;
  EXPECT_FALSE(readText(s, GetParam().text));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, GetParam().message);
}

// A word that is not a boolean and two numbers in one value are type errors; numbers too big for
// their key's type, whether integer (99999999999, 1e20) or float beyond single precision (1e39),
// are overflows.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadValues,
    ::testing::Values(BadValue{"[Output]\nwrap360=yes\n", "readFromDisk: Error 13: Type mismatch"},
                      BadValue{"[Output]\ncompression=1 2\n", "readFromDisk: Error 13: Type mismatch"},
                      BadValue{"[Raw]\nrawNoiseThreshold=99999999999\n", "readFromDisk: Error 6: Overflow"},
                      BadValue{"[Fusion]\niterationCount=1e20\n", "readFromDisk: Error 6: Overflow"},
                      BadValue{"[ExposureCurve]\ncurveShadows=1e39\n", "readFromDisk: Error 6: Overflow"}));

// Values read from a file reach the engine command: -e carries the threshold 0.5 and -k the gamma
// 3, and both flags appear because the file leaves those keys out.
TEST_F(Settings, GammaOfASettingsFileReachesTheEngineCommand) {
  OrvaneSettings s;
  ASSERT_TRUE(readText(s, "[Fusion]\ngamma=3\nexposureDiffThreshold=0.5\n"));
  EXPECT_EQ(s.config->getMiscCommand(), " -e 0.5 -k 3 --halo-free --focus-stack");
}

// Reading trims blanks and drops one pair of outer quotes, so names whose ends are quotes or
// blanks must be written in a form that reads back unchanged.
TEST_F(Settings, QuotedLastUsedDirectoryAndQuotesOfAFolderName) {
  OrvaneSettings s;
  ASSERT_TRUE(readText(s, "[GUI]\nlastUsedDirectory=\"/home/me/My Pictures\"\n"));
  EXPECT_EQ(s.lastUsedDirectory, "/home/me/My Pictures");
  // Folder names in quotes or with blanks at their ends read back as they were.
  for (const char* name : {"\"quoted\"", " lead", "trail ", "\t\"", "\""}) {
    s.lastUsedDirectory = name;
    ASSERT_TRUE(s.saveToDisk(home_.file("q.tft")));
    OrvaneSettings r;
    ASSERT_TRUE(r.readFromDisk(home_.file("q.tft")));
    EXPECT_EQ(r.lastUsedDirectory, name);
  }
  // Blanks inside the quotes are kept, so " x " reads as a space, x and a space.
  ASSERT_TRUE(readText(s, "[GUI]\nlastUsedDirectory=\" x \"\n"));
  EXPECT_EQ(s.lastUsedDirectory, " x ");
}

TEST_F(Settings, HoldsSettingsTellsSettingsFilesFromOtherFiles) {
  // In these cases the result is true when a known settings key has a value, even in a lower-case
  // section; the version key alone, unknown keys, empty values, binary data and empty text give
  // false.
  struct { const char* name; std::string text; bool holds; } cases[] = {
      {"written file", OrvaneSettings().toIniText(), true},
      {"one key", "[fusion]\ngamma=3\n", true},
      {"version only", "[General]\nVersion=1.00\n", false},
      {"other keys", "[Desktop Entry]\nName=x\n", false},
      {"empty values", "[Output]\njpegQuality=\n", false},
      {"binary", std::string("\x7f" "ELF\x02\x01\x01\0\0\0[\xff\xfe=\x01\n\x00", 17), false},
      {"empty", "", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(OrvaneSettings::holdsSettings(IniFile::parse(c.text)), c.holds) << c.name;
}

TEST_F(Settings, LongLastUsedDirectoryIsCut) {
  OrvaneSettings s;
  const std::string longDir = "/" + std::string(9000, 'd');
  ASSERT_TRUE(readText(s, "[GUI]\nlastUsedDirectory=" + longDir + "\n"));
  // The folder name is cut to its first 8191 characters.
  EXPECT_EQ(s.lastUsedDirectory, longDir.substr(0, 8191));
}

TEST_F(Settings, ValueIsCutAtNul) {
  OrvaneSettings s;
  // The explicit lengths 30 and 33 keep the NUL and what follows it in the file text; the value
  // ends at the NUL.
  ASSERT_TRUE(readText(s, std::string("[GUI]\nlastUsedDirectory=/a\0/b\n", 30)));
  EXPECT_EQ(s.lastUsedDirectory, "/a");
  // What is left before the NUL reads back the same once written.
  ASSERT_TRUE(readText(s, std::string("[GUI]\nlastUsedDirectory=/a b\t\0/c\n", 33)));
  // The tab just before the NUL is trimmed too, leaving /a b.
  EXPECT_EQ(s.lastUsedDirectory, "/a b");
}

TEST_F(Settings, MissingFileIsLoggedAndChangesNothing) {
  OrvaneSettings s;
  s.config->jpegQuality = 12;
  s.config->weightCombineMode1 = 5;
  // A missing file gives false and a debug log line instead of a box, and leaves the configuration
  // as it was.
  EXPECT_FALSE(s.readFromDisk(home_.file("nothing.tft")));
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back(), "Can't find " + home_.file("nothing.tft"));
  EXPECT_EQ(s.config->jpegQuality, 12);
  EXPECT_EQ(s.config->weightCombineMode1, 5);
  EXPECT_TRUE(boxes.empty());
}

TEST_F(Settings, SavingReplacesHandAddedKeys) {
  const std::string path = home_.file("mine.tft");
  testsupport::writeFile(path, "[Fusion]\nmyOwnKey=1\niterationCount=1\n[Extra]\nfoo=bar\n");
  OrvaneSettings s;
  // Saving writes toIniText in full rather than merging, so hand-added keys and sections vanish
  // and iterationCount gets the object's value 2.
  ASSERT_TRUE(s.saveToDisk(path));
  const std::string text = testsupport::readFile(path);
  EXPECT_EQ(text, s.toIniText());
  EXPECT_EQ(text.find("myOwnKey"), std::string::npos);
  EXPECT_EQ(text.find("[Extra]"), std::string::npos);
  EXPECT_NE(text.find("\niterationCount=2\n"), std::string::npos);
  // Nothing else is left in the folder (no temporary file).
  EXPECT_EQ(testsupport::listDir(home_.path()).size(), 2u);  // mine.tft and the data folder
}

TEST_F(Settings, LastUsedDirectoryWithLineBreakIsNotWritten) {
  OrvaneSettings s;
  s.lastUsedDirectory = "/x\n[Output]\njpegQuality=1";
  const std::string text = s.toIniText();
  // A value with a line break is written empty, so its text cannot begin new sections or keys.
  EXPECT_NE(text.find("\nlastUsedDirectory=\n"), std::string::npos);
  EXPECT_EQ(text.find("jpegQuality=1\n"), std::string::npos);
}

TEST_F(Settings, ManualOutputNameIsStoredWithItsChoice) {
  OrvaneSettings s;
  // The manual name is stored along with its choice 1, and both come back from the program file.
  s.config->outputFileNameChoice = 1;
  s.config->outputFileName = "/home/me/Fused/house.jpg";
  ASSERT_TRUE(s.saveToDisk());
  OrvaneSettings r;
  ASSERT_TRUE(r.readFromDisk());
  EXPECT_EQ(r.config->outputFileNameChoice, 1);
  EXPECT_EQ(r.config->outputFileName, "/home/me/Fused/house.jpg");
  // A line break in the name is not written: it could smuggle in other keys.
  s.config->outputFileName = "/x\n[Output]\njpegQuality=1";
  EXPECT_EQ(s.toIniText().find("jpegQuality=1\n"), std::string::npos);
  EXPECT_TRUE(boxes.empty());
}

TEST_F(Settings, FailedSaveIsReportedAndKeepsTheOldFile) {
  OrvaneSettings s;
  // A missing parent folder fails with a box starting with error 76, Path not found.
  EXPECT_FALSE(s.saveToDisk(home_.file("no/such/folder/x.tft")));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text.rfind("saveToDisk error: 76: Path not found", 0), 0u) << boxes[0].text;

  // A folder in the way: the rename fails and the folder stays as it was.
  const std::string blocker = home_.file("blocker.tft");
  ASSERT_EQ(mkdir(blocker.c_str(), 0700), 0);
  testsupport::writeFile(blocker + "/inside", "keep");
  EXPECT_FALSE(s.saveToDisk(blocker));
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[1].text.rfind("saveToDisk error: ", 0), 0u);
  EXPECT_EQ(testsupport::readFile(blocker + "/inside"), "keep");
  // No name containing .orvane-save may remain in the folder after the failed save.
  for (const std::string& name : testsupport::listDir(home_.path()))
    EXPECT_EQ(name.find(".orvane-save"), std::string::npos) << "temporary file left: " << name;
}

TEST_F(Settings, ReadIniValueAndTrimLineEnd) {
  const std::string path = home_.file("v.ini");
  // Section and key match without regard to case, the value is trimmed at both ends, and every
  // miss, be it key, section or file, gives an empty string; trimLineEnd strips a trailing run of
  // CR and LF only, leaving inner ones.
  testsupport::writeFile(path, "[A]\nk=  value with  blanks  \nempty=\n");
  EXPECT_EQ(readIniValue("a", "K", path), "value with  blanks");
  EXPECT_EQ(readIniValue("A", "empty", path), "");
  EXPECT_EQ(readIniValue("A", "missing", path), "");
  EXPECT_EQ(readIniValue("B", "k", path), "");
  EXPECT_EQ(readIniValue("A", "k", home_.file("missing.ini")), "");
  EXPECT_EQ(trimLineEnd("abc\r\n\n\r"), "abc");
  EXPECT_EQ(trimLineEnd("a\r\nb"), "a\r\nb");
  EXPECT_EQ(trimLineEnd("\r\n"), "");
}

TEST_F(Settings, IniSetReplacesInPlace) {
  // set changes an existing key in place, keeping its spelling and position, appends a new key at
  // the end of its section and adds a missing section at the end; toText puts a blank line between
  // sections.
  IniFile ini = IniFile::parse("[S]\na=1\nb=2\n[T]\nc=3\n");
  ini.set("s", "A", "10");
  ini.set("T", "d", "4");
  ini.set("U", "e", "5");
  EXPECT_EQ(ini.toText(), "[S]\na=10\nb=2\n\n[T]\nc=3\nd=4\n\n[U]\ne=5\n");
}

TEST_F(Settings, DataFolderFallsBackToTheProgramFolder) {
  // XDG_CONFIG_HOME naming a plain file means the data folder cannot be made; one box says so and
  // the folder of the running program, ORVANE_BIN_DIR/tests for this binary, is used instead.
  testsupport::writeFile(home_.file("plainfile"), "");
  setenv("XDG_CONFIG_HOME", home_.file("plainfile").c_str(), 1);
  const std::string folder = OrvaneSettings::getAppDataSubFolder(true);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Application Data folder doesn't exist: " + home_.file("plainfile") +
                               "\r\n\r\nPlease create this directory");
  EXPECT_EQ(folder, std::string(ORVANE_BIN_DIR) + "/tests");
}

TEST_F(Settings, DataFolderUnderHomeWithoutXdg) {
  // Without XDG_CONFIG_HOME, or with a relative one, the folder lies under $HOME/.config; with
  // false the call makes .config but not the program's folder, with true it makes that as well.
  unsetenv("XDG_CONFIG_HOME");
  const char* home = std::getenv("HOME");
  std::string oldHome = home ? home : "";
  setenv("HOME", home_.path().c_str(), 1);
  EXPECT_EQ(OrvaneSettings::getAppDataSubFolder(false), home_.path() + "/.config/Orvane Pro");
  EXPECT_FALSE(testsupport::pathExists(home_.path() + "/.config/Orvane Pro"));
  EXPECT_TRUE(testsupport::pathExists(home_.path() + "/.config"));
  setenv("XDG_CONFIG_HOME", "relative/path", 1);  // not absolute: ignored
  EXPECT_EQ(OrvaneSettings::getAppDataSubFolder(true), home_.path() + "/.config/Orvane Pro");
  EXPECT_TRUE(testsupport::pathExists(home_.path() + "/.config/Orvane Pro"));
  // HOME is put back here by hand, since TearDown restores only XDG_CONFIG_HOME.
  setenv("HOME", oldHome.c_str(), 1);
}

// File dialogs that answer from a script.
class ScriptedDialogs : public FileDialogs {
 public:
  // Decides each dialog's result: no value acts as Cancel, and throwing acts as a failing dialog.
  std::function<std::optional<std::string>(const FileDialogRequest&)> answer;
  std::vector<FileDialogRequest> requests;
  // The request is recorded before answer runs, so it is kept even when answer throws.
  std::optional<std::string> showSave(const FileDialogRequest& r) override { requests.push_back(r); return answer(r); }
  std::optional<std::string> showOpen(const FileDialogRequest& r) override { requests.push_back(r); return answer(r); }
};

// The path is used as typed, with no extension added; saving and then loading brings jpegQuality
// back from 90 to 42.
TEST_F(Settings, SaveAndLoadCommands) {
  OrvaneSettings s;
  ScriptedDialogs dialogs;
  const std::string path = home_.file("chosen");  // used as typed: no extension added
  dialogs.answer = [&](const FileDialogRequest&) { return std::optional<std::string>(path); };
  s.config->jpegQuality = 42;
  ASSERT_TRUE(saveSettings(s, dialogs));
  ASSERT_EQ(dialogs.requests.size(), 1u);
  EXPECT_EQ(dialogs.requests[0].title, "Save Settings File");
  EXPECT_EQ(dialogs.requests[0].filter, "Settings File (*.tft)|*.tft");
  // The save dialog starts in the data folder with an empty file name.
  EXPECT_EQ(dialogs.requests[0].initialFolder, home_.path() + "/Orvane Pro");
  EXPECT_EQ(dialogs.requests[0].fileName, "");
  EXPECT_TRUE(testsupport::pathExists(path));

  s.config->jpegQuality = 90;
  ASSERT_TRUE(loadSettings(s, dialogs));
  EXPECT_EQ(dialogs.requests[1].title, "Open Settings File");
  EXPECT_TRUE(dialogs.requests[1].fileMustExist);
  // The open dialog requires an existing file with a name of at most 8192 characters.
  EXPECT_EQ(dialogs.requests[1].maxFileNameLength, 8192u);
  EXPECT_EQ(s.config->jpegQuality, 42);
  EXPECT_TRUE(boxes.empty());
}

TEST_F(Settings, CancelledDialogOnlyLogs) {
  OrvaneSettings s;
  ScriptedDialogs dialogs;
  dialogs.answer = [](const FileDialogRequest&) { return std::optional<std::string>(); };
  // Cancel in either dialog returns false, logs a line, shows no box and writes no program file.
  EXPECT_FALSE(saveSettings(s, dialogs));
  EXPECT_FALSE(loadSettings(s, dialogs));
  EXPECT_TRUE(boxes.empty());
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log[log.size() - 1], "Cancel was selected.");
  EXPECT_FALSE(testsupport::pathExists(s.filename));
}

TEST_F(Settings, DialogFailureShowsItsError) {
  OrvaneSettings s;
  ScriptedDialogs dialogs;
  dialogs.answer = [](const FileDialogRequest&) -> std::optional<std::string> {
    // The thrown error is caught inside each command: its message becomes the box text and the
    // title names the command and the error code.
    throw AppError(AppErrorCode::FileDialogFailed, "Buffer too small");
  };
  EXPECT_FALSE(saveSettings(s, dialogs));
  EXPECT_FALSE(loadSettings(s, dialogs));
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text, "Buffer too small");
  EXPECT_EQ(boxes[0].title, "saveSettings Error: 20476");
  EXPECT_EQ(boxes[1].title, "loadSettings Error: 20476");
}

// The main window's place and list columns live in the program settings
// file only: a user's settings file describes a fusion, not a screen.
TEST_F(Settings, WindowLayoutIsKeptInTheProgramSettingsFileOnly) {
  OrvaneSettings s;
  // The order is left, top, width, height, maximized, then the list's column widths, as the checks
  // below read them back.
  s.window = {12, 34, 1100, 640, true, {300, 50, 60, 60, 70, 70, 80, 70, 95, 150}};
  ASSERT_TRUE(s.saveToDisk());
  const std::string program = testsupport::readFile(s.filename);
  // maximized is written as 1 rather than True, and the widths as one comma-separated list.
  EXPECT_NE(program.find("[Window]\nmainLeft=12\nmainTop=34\nmainWidth=1100\nmainHeight=640\nmainMaximized=1\n"
                         "listColumnWidths=300,50,60,60,70,70,80,70,95,150\n"),
            std::string::npos)
      << program;
  // Everything before the new section is what a user's file holds.
  EXPECT_EQ(program.substr(0, s.toIniText().size()), s.toIniText());

  // Saving to a path other than the program file writes the user format, without [Window].
  ASSERT_TRUE(s.saveToDisk(home_.file("user.tft")));
  EXPECT_EQ(testsupport::readFile(home_.file("user.tft")).find("[Window]"), std::string::npos);

  OrvaneSettings again;
  ASSERT_TRUE(again.readFromDisk());
  EXPECT_EQ(again.window.left, 12);
  EXPECT_EQ(again.window.top, 34);
  EXPECT_EQ(again.window.width, 1100);
  EXPECT_EQ(again.window.height, 640);
  EXPECT_TRUE(again.window.maximized);
  EXPECT_EQ(again.window.listColumnWidths, s.window.listColumnWidths);
  EXPECT_TRUE(boxes.empty());
}

TEST_F(Settings, AUserFileNeverMovesTheWindow) {
  OrvaneSettings s;
  s.window = {1, 2, 800, 500, false, {100, 40}};
  // A file read by path is a user file, so its [Window] section is ignored and the layout stays as
  // set.
  ASSERT_TRUE(readText(s, "[Window]\nmainLeft=400\nmainWidth=1500\nmainHeight=900\nlistColumnWidths=9,9\n"));
  EXPECT_EQ(s.window.left, 1);
  EXPECT_EQ(s.window.width, 800);
  EXPECT_EQ(s.window.listColumnWidths, (std::vector<int32_t>{100, 40}));
}

TEST_F(Settings, OddWindowValuesLeaveTheirFieldAlone) {
  struct Case {
    const char* text;
    WindowLayout expected;
  };
  const WindowLayout start{5, 6, 900, 600, false, {100, 40}};
  // A field keeps its value when the text is not a whole number in range: letters, 1.5e3, empty
  // text, yes and a number that overflows; a negative left or top is taken, but a negative width
  // sets both width and height to 0; the width list is taken only as a whole, so an empty or
  // negative entry keeps the old list, while a leading blank is allowed.
  const Case cases[] = {
      {"mainLeft=abc\nmainTop=-20\n", {5, -20, 900, 600, false, {100, 40}}},
      {"mainWidth=1.5e3\nmainHeight=\n", {5, 6, 900, 600, false, {100, 40}}},
      {"mainWidth=-4\n", {5, 6, 0, 0, false, {100, 40}}},
      {"mainMaximized=yes\nlistColumnWidths=120,,30\n", {5, 6, 900, 600, false, {100, 40}}},
      {"mainMaximized=1\nlistColumnWidths= 120,80,30\n", {5, 6, 900, 600, true, {120, 80, 30}}},
      {"listColumnWidths=120,-80\n", {5, 6, 900, 600, false, {100, 40}}},
      {"mainHeight=99999999999\n", {5, 6, 900, 600, false, {100, 40}}},
  };
  for (const Case& c : cases) {
    OrvaneSettings s;
    s.window = start;
    // The section is parsed and passed straight to readWindowLayout, with no file involved.
    s.readWindowLayout(IniFile::parse(std::string("[Window]\n") + c.text));
    EXPECT_EQ(s.window.left, c.expected.left) << c.text;
    EXPECT_EQ(s.window.top, c.expected.top) << c.text;
    EXPECT_EQ(s.window.width, c.expected.width) << c.text;
    EXPECT_EQ(s.window.height, c.expected.height) << c.text;
    EXPECT_EQ(s.window.maximized, c.expected.maximized) << c.text;
    EXPECT_EQ(s.window.listColumnWidths, c.expected.listColumnWidths) << c.text;
  }
  EXPECT_TRUE(boxes.empty());
}

TEST_F(Settings, NoWindowSectionBeforeTheWindowWasEverPlaced) {
  OrvaneSettings s;
  ASSERT_TRUE(s.saveToDisk());
  // With the default layout no [Window] section is written, so the program file equals toIniText
  // exactly.
  EXPECT_EQ(testsupport::readFile(s.filename), s.toIniText());
}

}  // namespace
