// The preview run with the real engine on small pictures, behind a view
// that records what the dialog would show.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "frontend/metadata/grey_tiff.h"
#include "frontend/metadata/image_probes.h"
#include "frontend/options_dialog/options_controller.h"
#include "frontend/config/orvane_config.h"
#include "frontend/engine_client/console_buffer.h"
#include "frontend/options_dialog/ghost_mask.h"
#include "frontend/options_dialog/preview_controller.h"
#include "frontend/options_dialog/preview_files.h"
#include "frontend/util/queue_dispatcher.h"
#include "frontend/util/ui_hooks.h"
#include "tests/frontend/hook_capture.h"
#include "tests/frontend/metadata_fixtures.h"
#include "tests/support/scoped_env.h"
#include "tests/support/test_support.h"

namespace {

// The view records each call so the tests can read what the dialog would show. The fixed 64x48
// area is the size a constrained preview is fitted to.
struct RecordingView : PreviewView {
  PreviewArea area{64, 48};
  std::string status, misc;
  std::string picture;  // shown, empty when cleared
  int showSettingsCalls = 0;
  bool back = false, forward = false;
  std::vector<bool> runningChanges;

  PreviewArea previewArea() const override { return area; }
  void setStatusPanels(const std::string& s, const std::string& m) override { status = s, misc = m; }
  // A picture counts as shown only if its JPEG size can be read. Otherwise the picture is cleared
  // and false is returned, so a missing or unreadable file leaves the view empty.
  bool showPicture(const std::string& path) override {
    int32_t w = 0, h = 0;
    if (!jpegDimensions(path, w, h)) {
      picture.clear();
      return false;
    }
    picture = path;
    return true;
  }
  void clearPicture() override { picture.clear(); }
  void showSettings() override { ++showSettingsCalls; }
  void setHistoryButtons(bool b, bool f) override { back = b, forward = f; }
  void setPreviewRunning(bool running) override { runningChanges.push_back(running); }
};

class PreviewRun : public ::testing::Test {
 protected:
  // TMPDIR is pointed at the scratch folder for the fixture's life, so preview pictures land
  // there. Members are built in declaration order, which means scratch_ exists before tmp_ uses
  // its path and preview_ is built last, after the objects it refers to.
  PreviewRun() : tmp_("TMPDIR", scratch_.path()), preview_(options_, view_, dispatcher_) {
    config_ = std::make_shared<OrvaneConfig>();
    // Three different 160x120 RGB TIFFs are written, all in batch 4, which gives the "Batch 4: 3
    // images" panel.
    for (int i = 0; i < 3; ++i) {
      ImageFile f;
      f.filename = files_.file("shot" + std::to_string(i) + ".tif");
      testsupport::writeFile(f.filename, metafix::rgbTiff(160, 120, [i](int x, int y) {
        return std::array<int, 3>{(x + 60 * i) % 256, (y * 2 + 40 * i) % 256, 40 + 60 * i};
      }));
      f.width = 160;
      f.height = 120;
      f.batchID = 4;
      config_->imageFiles.push_back(f);
    }
    // The controller is opened only after the files are added, so its state holds one preview
    // check per image.
    options_.open(config_);
    preview_.enginePath = ORVANE_BIN;
    preview_.counter = &counter_;
  }

  // Starts a preview and handles the engine's reports until it has ended;
  // whether a picture is shown (false when none started).
  bool runPreview(bool clearCacheFirst, bool verbose) {
    // When generatePreview refuses to start, nothing is dispatched and false is returned at once.
    // Otherwise the dispatcher handles the engine's reports until the run has ended or the time
    // limit passes.
    if (!preview_.generatePreview(clearCacheFirst, verbose)) return false;
    EXPECT_TRUE(preview_.running());
    EXPECT_TRUE(dispatcher_.runUntil([this] { return !preview_.running(); }, 120000));
    return preview_.lastShown();
  }

  testsupport::TempDir scratch_;
  testsupport::TempDir files_;
  ScopedEnv tmp_;
  MessageBoxCapture boxes_;
  std::shared_ptr<OrvaneConfig> config_;
  OptionsController options_;
  RecordingView view_;
  PreviewCounter counter_;
  QueueDispatcher dispatcher_;
  PreviewController preview_;
};

// A fresh counter names the first picture _01 in an orvane-<euid> folder under TMPDIR. Without
// verbose there is no -v, and the run is constrained to the view's 64x48.
TEST_F(PreviewRun, SmallPreviewFitsTheViewAndReportsItsSizeAndLevels) {
  ASSERT_TRUE(runPreview(false, false));
  const std::string& name = config_->imageName;
  EXPECT_EQ(name, scratch_.path() + "/orvane-" + std::to_string(::geteuid()) + "/Orvane Pro_preview_01.jpg");
  EXPECT_NE(preview_.lastCommand().text.find(" --gConstrain 64x48 -o \"" + name + "\""), std::string::npos)
      << preview_.lastCommand().text;
  EXPECT_EQ(preview_.lastCommand().text.find(" -v"), std::string::npos);
  int32_t w = 0, h = 0;
  ASSERT_TRUE(jpegDimensions(name, w, h));
  EXPECT_LE(w, 64);
  EXPECT_LE(h, 48);
  // The engine's own report, read from its machine lines, which the
  // command text and the kept output never show.
  EXPECT_EQ(preview_.lastReport().outputName, name);
  EXPECT_GT(preview_.lastReport().levelCount, 0);
  EXPECT_NE(preview_.stdoutLog().find("\nLevels: " + std::to_string(preview_.lastReport().levelCount) + "\n"),
            std::string::npos)
      << preview_.stdoutLog();
  EXPECT_EQ(preview_.stdoutLog().find("\n@"), std::string::npos) << preview_.stdoutLog();
  EXPECT_EQ(preview_.lastCommand().text.find("--progress"), std::string::npos);
  EXPECT_EQ(view_.status, "Preview complete.   Output size: " + std::to_string(w) + "x" + std::to_string(h) +
                              ",   Levels Used: " + std::to_string(preview_.lastReport().levelCount));
  EXPECT_EQ(view_.misc, "Batch 4: 3 images");
  EXPECT_EQ(view_.picture, name);
  EXPECT_EQ(preview_.history().count(), 1);
  // The running flag is reported exactly twice, on at the start and off at the end.
  EXPECT_EQ(view_.runningChanges, (std::vector<bool>{true, false}));
  EXPECT_TRUE(boxes_.texts.empty());
}

// Mode 0 constrains the picture to the view, and mode 1 renders at full size, so the status then
// shows the source's 160x120.
TEST_F(PreviewRun, CommandVariants) {
  struct Case {
    int previewMode;
    bool verbose;
    bool constrained;
  };
  for (const Case& c : {Case{0, true, true}, Case{1, false, false}}) {
    options_.editableState().previewMode = c.previewMode;
    ASSERT_TRUE(runPreview(false, c.verbose));
    const std::string& text = preview_.lastCommand().text;
    EXPECT_EQ(text.find(" -v") != std::string::npos, c.verbose) << text;
    EXPECT_EQ(text.find("--gConstrain") != std::string::npos, c.constrained) << text;
    EXPECT_NE(view_.status.find(c.constrained ? "Output size: " : "Output size: 160x120"), std::string::npos);
  }
}

// The status is set inside generatePreview, before the dispatcher runs, and names the requested
// size.
TEST_F(PreviewRun, StatusShowsTheRequestedSizeWhileRunning) {
  struct Case {
    int previewMode;
    std::string status;
  };
  for (const Case& c : {Case{0, "Generating preview (64x48)...please wait"},
                        Case{1, "Generating preview (full size)...please wait"}}) {
    options_.editableState().previewMode = c.previewMode;
    ASSERT_TRUE(preview_.generatePreview(false, false));
    EXPECT_TRUE(preview_.running());  // started, not yet ended
    EXPECT_EQ(view_.status, c.status);
    ASSERT_TRUE(dispatcher_.runUntil([this] { return !preview_.running(); }, 120000));
    EXPECT_TRUE(preview_.lastShown());
  }
}

// The cache hook receives all three images and runs before a command is built, since lastCommand
// is still empty when it is called. A run that does not ask to clear the cache never calls the
// hook.
TEST_F(PreviewRun, ClearingTheCacheComesBeforeTheRun) {
  std::vector<std::string> cleared;
  std::string commandAtClear = "unset";
  preview_.clearCache = [&](const std::vector<ImageFile>& images) {
    for (const ImageFile& f : images) cleared.push_back(f.filename);
    commandAtClear = preview_.lastCommand().text;
  };
  ASSERT_TRUE(runPreview(true, false));
  EXPECT_EQ(cleared.size(), 3u);
  EXPECT_EQ(commandAtClear, "");
  cleared.clear();
  ASSERT_TRUE(runPreview(false, false));
  EXPECT_TRUE(cleared.empty());
}

// An unchecked image is left off the command line. With none checked, the engine's failure reaches
// the status, one message box appears, the picture is cleared, and history keeps its single
// earlier entry.
TEST_F(PreviewRun, UncheckedImagesStayOutAndNoneCheckedFails) {
  options_.editableState().previewFiles = {true, false, true};
  ASSERT_TRUE(runPreview(false, false));
  EXPECT_EQ(preview_.lastCommand().text.find("shot1.tif"), std::string::npos);
  ASSERT_EQ(preview_.history().count(), 1);

  options_.editableState().previewFiles = {false, false, false};
  EXPECT_FALSE(runPreview(false, false));
  EXPECT_EQ(view_.status, "Preview generation failed!   Fatal Error: Not enough images specified for fusion");
  EXPECT_EQ(boxes_.texts, std::vector<std::string>{"Preview generation failed!"});
  EXPECT_EQ(view_.picture, "");
  EXPECT_EQ(preview_.history().count(), 1);
  EXPECT_FALSE(preview_.stdoutLog().empty());  // kept for the status panel's click
}

// An empty batch stops before anything starts: there is a message box, the counter does not
// advance, and the running flag never changes.
TEST_F(PreviewRun, NoImagesInTheBatchRunsNothing) {
  config_->imageFiles.clear();
  options_.open(config_);
  EXPECT_FALSE(runPreview(false, false));
  EXPECT_EQ(boxes_.texts, std::vector<std::string>{"Cannot create preview...no images loaded"});
  EXPECT_EQ(counter_.value(), 0);
  EXPECT_TRUE(view_.runningChanges.empty());
}

// An engine that cannot be started still toggles the running flag on and off, and adds nothing to
// history.
TEST_F(PreviewRun, AnEngineThatCannotStartFails) {
  preview_.enginePath = files_.file("no-such-engine");
  EXPECT_FALSE(runPreview(false, false));
  EXPECT_EQ(view_.status, "Preview generation failed!");
  EXPECT_EQ(preview_.history().count(), 0);
  EXPECT_EQ(view_.runningChanges, (std::vector<bool>{true, false}));
}

// While the run goes on, the check runs inside the dispatcher loop. Both a new preview and a step
// back are refused every time, so the command and history stay those of the first run.
TEST_F(PreviewRun, ASecondPreviewCannotStartInsideTheFirst) {
  ASSERT_TRUE(preview_.generatePreview(false, false));
  const std::string command = preview_.lastCommand().text;
  int checks = 0;
  ASSERT_TRUE(dispatcher_.runUntil(
      [&] {
        if (!preview_.running()) return true;
        EXPECT_FALSE(preview_.generatePreview(false, false));
        EXPECT_FALSE(preview_.showPreviousPreview());
        ++checks;
        return false;
      },
      120000));
  EXPECT_GT(checks, 0);
  EXPECT_EQ(preview_.lastCommand().text, command);
  EXPECT_EQ(preview_.history().count(), 1);
  EXPECT_EQ(view_.runningChanges, (std::vector<bool>{true, false}));
}

// The history entry keeps the settings as they were when the run started: gamma slider 30, which
// is 3.0. Edits written during the run do not change it.
TEST_F(PreviewRun, ChangesMadeDuringAPreviewBelongToTheNextOne) {
  options_.moveSlider(OptionSlider::Gamma, 30);
  ASSERT_TRUE(preview_.generatePreview(false, false));
  const float gammaOfRun = config_->gamma;
  const std::string picture = config_->imageName;
  // The user moves the slider while the engine works.
  options_.moveSlider(OptionSlider::Gamma, 70);
  options_.writeConfig();
  ASSERT_NE(config_->gamma, gammaOfRun);
  ASSERT_TRUE(dispatcher_.runUntil([this] { return !preview_.running(); }, 120000));
  ASSERT_TRUE(preview_.lastShown());
  ASSERT_EQ(preview_.history().count(), 1);
  EXPECT_EQ(preview_.history().entry(0).gamma, gammaOfRun);
  EXPECT_EQ(preview_.history().entry(0).imageName, picture);
}

TEST_F(PreviewRun, StopAndWaitEndsTheEngineAndThePreviewQuietly) {
  // A stand-in engine that runs until it is stopped.
  const std::string engine = files_.file("engine.sh");
  // A shell script that prints one line and then sleeps, so the run stays alive until it is
  // stopped.
  testsupport::writeFile(engine, "#!/bin/sh\necho started\nexec sleep 30\n");
  ::chmod(engine.c_str(), 0755);
  preview_.enginePath = engine;
  ASSERT_TRUE(preview_.generatePreview(false, false));
  // This waits for the printed line, so the engine is known to be running before it is stopped.
  ASSERT_TRUE(dispatcher_.runUntil([this] { return preview_.stdoutLog().find("started") != std::string::npos; },
                                   20000));
  const long long before = tickCountMs();
  // stopAndWait must end the process and finish the preview within 5000 ms, without the
  // dispatcher. The status then says it stopped, and no box or history entry appears.
  preview_.stopAndWait();
  EXPECT_LT(tickCountMs() - before, 5000);
  EXPECT_FALSE(preview_.running());  // ended here, without the dispatcher
  EXPECT_EQ(view_.status, "Preview stopped.");
  EXPECT_TRUE(boxes_.texts.empty());
  EXPECT_EQ(preview_.history().count(), 0);
  EXPECT_EQ(view_.runningChanges, (std::vector<bool>{true, false}));
  dispatcher_.runPending();  // nothing the engine reported is handled twice
  EXPECT_EQ(view_.runningChanges, (std::vector<bool>{true, false}));
}

// Two previews are made with different gamma values and different checked images. Stepping back
// restores the first's slider, checks and picture, and shows the settings once. Forward is then
// enabled and back is disabled, since there is no earlier entry.
TEST_F(PreviewRun, SteppingBackRestoresTheEarlierSettingsAndPicture) {
  options_.moveSlider(OptionSlider::Gamma, 30);
  options_.editableState().previewFiles = {true, false, true};
  ASSERT_TRUE(runPreview(false, false));
  const std::string first = config_->imageName;
  options_.moveSlider(OptionSlider::Gamma, 15);
  options_.editableState().previewFiles = {true, true, true};
  ASSERT_TRUE(runPreview(false, false));
  preview_.updateHistoryButtons();
  EXPECT_TRUE(view_.back);
  EXPECT_FALSE(view_.forward);

  ASSERT_TRUE(preview_.showPreviousPreview());
  preview_.updateHistoryButtons();
  EXPECT_EQ(options_.state().slider(OptionSlider::Gamma), 30);
  EXPECT_EQ(options_.state().previewFiles, (std::vector<bool>{true, false, true}));
  EXPECT_FLOAT_EQ(options_.config()->gamma, 3.0f);
  // The controller now holds its own copy of the entry's config, so the pointer differs from the
  // fixture's.
  EXPECT_NE(options_.config(), config_);  // a copy of the entry, not the entry
  EXPECT_EQ(view_.picture, first);
  EXPECT_EQ(view_.showSettingsCalls, 1);
  EXPECT_FALSE(view_.back);
  EXPECT_TRUE(view_.forward);
  EXPECT_FALSE(preview_.showPreviousPreview());

  // Editing the restored settings leaves the history entry as it was.
  options_.moveSlider(OptionSlider::Gamma, 40);
  options_.writeConfig();
  EXPECT_FLOAT_EQ(preview_.history().entry(0).gamma, 3.0f);

  ASSERT_TRUE(preview_.showNextPreview());
  EXPECT_EQ(options_.state().slider(OptionSlider::Gamma), 15);
}

// With the first picture deleted, stepping back still restores its settings. The view stays empty,
// and the status names the entry's place, 1 of 2, and its path, without a message box.
TEST_F(PreviewRun, AnEntryWhosePictureIsGoneRestoresSettingsAndSaysSo) {
  options_.moveSlider(OptionSlider::Gamma, 30);
  ASSERT_TRUE(runPreview(false, false));
  const std::string first = config_->imageName;
  options_.moveSlider(OptionSlider::Gamma, 15);
  ASSERT_TRUE(runPreview(false, false));
  ASSERT_EQ(std::remove(first.c_str()), 0);

  ASSERT_TRUE(preview_.showPreviousPreview());
  EXPECT_EQ(options_.state().slider(OptionSlider::Gamma), 30);
  EXPECT_EQ(view_.picture, "");
  EXPECT_EQ(view_.status, "Preview 1 of 2: its picture no longer exists (" + first + ")");
  EXPECT_TRUE(boxes_.texts.empty());
}

// After 99 advances, the names go 00 then 01. Another 98 advances bring the third run back to 00,
// so the first entry's file now holds a newer picture. Stepping back to that entry therefore shows
// nothing, even though a file exists under its name.
TEST_F(PreviewRun, AnEntryWhosePictureWasOverwrittenIsNotShown) {
  counter_ = PreviewCounter();
  for (int i = 0; i < 99; ++i) counter_.advance();  // the next preview is 00, then 01
  ASSERT_TRUE(runPreview(false, false));
  ASSERT_TRUE(runPreview(false, false));
  for (int i = 0; i < 98; ++i) counter_.advance();  // back to 00's name
  ASSERT_TRUE(runPreview(false, false));
  ASSERT_TRUE(preview_.showPreviousPreview());
  EXPECT_NE(view_.picture, "");
  ASSERT_TRUE(preview_.showPreviousPreview());
  EXPECT_EQ(view_.picture, "");
  EXPECT_NE(view_.status.find("no longer exists"), std::string::npos);
}

// During the run, output is copied to the console with the "@" lines removed, but the console is
// not opened. A status panel click replaces the console's text with stdoutLog and opens it.
TEST_F(PreviewRun, TheStatusPanelClickShowsTheLastOutput) {
  ConsoleBuffer console;
  bool visible = false;
  preview_.console = &console;
  preview_.consoleVisible = [&] { return visible; };
  preview_.showConsole = [&] { visible = true; };
  ASSERT_TRUE(runPreview(false, false));
  EXPECT_FALSE(visible);  // "Show Console" is off
  EXPECT_NE(console.text().find("Writing "), std::string::npos) << console.text();
  EXPECT_EQ(console.text().find("@"), std::string::npos) << console.text();  // machine lines are read, not shown
  console.clear();
  preview_.showStdoutOnConsole();
  EXPECT_TRUE(visible);
  EXPECT_EQ(console.text(), preview_.stdoutLog());
  EXPECT_NE(console.text().find("Levels: "), std::string::npos);
}

// removePreviewFiles returns how many files it removed: here the two preview pictures.
TEST_F(PreviewRun, PreviewPicturesAreRemovedWithTheProgramsTemporaryFiles) {
  removePreviewFiles();  // none of earlier tests
  ASSERT_TRUE(runPreview(false, false));
  const std::string first = config_->imageName;
  ASSERT_TRUE(runPreview(false, false));
  ASSERT_NE(config_->imageName, first);
  ASSERT_TRUE(testsupport::pathExists(first));
  EXPECT_EQ(removePreviewFiles(), 2);
  EXPECT_FALSE(testsupport::pathExists(first));
  EXPECT_FALSE(testsupport::pathExists(config_->imageName));
}

// While the batch-run hook returns true, no command is built and the running flag never changes.
// Once the hook returns false, the same call succeeds.
TEST_F(PreviewRun, NoPreviewStartsWhileABatchRunGoesOn) {
  bool runGoing = true;
  preview_.runGoing = [&] { return runGoing; };
  EXPECT_FALSE(runPreview(false, false));
  EXPECT_TRUE(preview_.lastCommand().argv.empty());
  EXPECT_TRUE(view_.runningChanges.empty());
  runGoing = false;
  EXPECT_TRUE(runPreview(false, false));
}

// Ghost removal level 2 adds --deghost-mask and the mask path just before the three input files.
// The engine writes a grey TIFF the same size as the picture, and the mask box is Ready.
TEST_F(PreviewRun, GhostRemovalWritesItsMaskBesideThePictureForTheMaskBox) {
  removePreviewFiles();  // none of earlier tests
  options_.editableState().deghostLevel = 2;
  ASSERT_TRUE(runPreview(false, false));
  const std::string first = config_->imageName;
  const std::string mask = ghostMaskFileName(first);
  const std::vector<std::string>& argv = preview_.lastCommand().argv;
  const auto option = std::find(argv.begin(), argv.end(), "--deghost-mask");
  ASSERT_NE(option, argv.end()) << preview_.lastCommand().text;
  EXPECT_EQ(*(option + 1), mask);
  EXPECT_EQ(argv.end() - (option + 2), 3);  // the input files follow it
  EXPECT_NE(preview_.lastCommand().text.find(" --deghost-mask \"" + mask + "\" \""), std::string::npos)
      << preview_.lastCommand().text;
  int32_t w = 0, h = 0;
  ASSERT_TRUE(jpegDimensions(first, w, h));
  const std::optional<GreyImage> written = readGreyTiff(mask);
  ASSERT_TRUE(written);
  EXPECT_EQ(written->width, w);
  EXPECT_EQ(written->height, h);
  EXPECT_EQ(preview_.ghostMask().state(), GhostMaskState::Ready);
  EXPECT_EQ(preview_.ghostMask().maskFile(), mask);

  // Without ghost removal: no mask asked for, none to show.
  options_.editableState().deghostLevel = 0;
  // At level 0 the option is left out, the state is GhostRemovalOff, and no mask file appears
  // beside the new picture.
  ASSERT_TRUE(runPreview(false, false));
  EXPECT_EQ(preview_.lastCommand().text.find("--deghost"), std::string::npos);
  EXPECT_EQ(preview_.ghostMask().state(), GhostMaskState::GhostRemovalOff);
  EXPECT_FALSE(testsupport::pathExists(ghostMaskFileName(config_->imageName)));

  // Stepping back shows the first preview with its mask again.
  ASSERT_TRUE(preview_.showPreviousPreview());
  EXPECT_EQ(preview_.ghostMask().state(), GhostMaskState::Ready);
  EXPECT_EQ(preview_.ghostMask().maskFile(), mask);

  // The mask goes with the pictures.
  EXPECT_EQ(removePreviewFiles(), 3);
  EXPECT_FALSE(testsupport::pathExists(mask));
}

// Resetting the counter makes each later preview reuse the first picture's name, and so the same
// mask path.
TEST_F(PreviewRun, AMaskIsOnlyEverTheOneThisPreviewWrote) {
  options_.editableState().deghostLevel = 3;
  ASSERT_TRUE(runPreview(false, false));
  const std::string mask = ghostMaskFileName(config_->imageName);
  ASSERT_TRUE(testsupport::pathExists(mask));

  // The counter comes round to the same name: the old mask is removed
  // before the engine runs, so a preview that writes none shows none.
  struct Case {
    const char* name;
    int exposureThreshold;  // in hundredths of a stop; large: every image falls into one group
    GhostMaskState state;
  };
  for (const Case& c : {Case{"one group: nothing left for ghost removal", 1000, GhostMaskState::NoMask},
                        Case{"an exposure blend", 33, GhostMaskState::Ready}}) {
    counter_ = PreviewCounter();
    // The slider is set directly in the editable state, without moveSlider.
    options_.editableState().slider(OptionSlider::ExposureDiffThreshold) = c.exposureThreshold;
    ASSERT_TRUE(runPreview(false, false)) << c.name;
    ASSERT_EQ(ghostMaskFileName(config_->imageName), mask);
    EXPECT_EQ(testsupport::pathExists(mask), c.state == GhostMaskState::Ready) << c.name;
    EXPECT_EQ(preview_.ghostMask().state(), c.state) << c.name;
  }

  // A failed preview shows no picture and so no mask.
  for (ImageFile& f : config_->imageFiles) f.useInPreview = 0;
  options_.open(config_);
  options_.editableState().deghostLevel = 3;
  counter_ = PreviewCounter();
  EXPECT_FALSE(runPreview(false, false));
  EXPECT_EQ(preview_.ghostMask().state(), GhostMaskState::NoPicture);
  EXPECT_FALSE(testsupport::pathExists(mask));
}

}  // namespace
