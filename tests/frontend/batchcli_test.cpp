// orvanepro-batch, run as a program.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include "frontend/config/engine_command.h"
#include "frontend/config/orvane_config.h"
#include "frontend/config/orvane_settings.h"
#include "frontend/util/program_paths.h"
#include "tests/frontend/metadata_fixtures.h"
#include "tests/frontend/running_program.h"
#include "tests/support/test_support.h"

#ifndef ORVANEPRO_BATCH_BIN
#error "orvanepro-batch is not built"
#endif

namespace {

using testsupport::RunResult;

// The words a POSIX shell, started in folder, makes of a printed command
// line (it only prints them; a command substitution in the line would run).
std::vector<std::string> shellWords(const std::string& line, const std::string& folder = "/") {
  // The shell runs `set -- line` and then prints each positional parameter followed by a NUL byte.
  // Words that contain spaces, quotes or newlines therefore come back whole. The folder is the
  // working directory, so any command the line did run would leave its files there.
  RunResult r = testsupport::runProgram(
      {"/bin/sh", "-c", "set -- " + line + "\nprintf '%s\\0' \"$@\""}, folder);
  std::vector<std::string> words;
  size_t start = 0;
  // Splits the output at NUL bytes. Text with no closing NUL, such as a shell error message, adds
  // no word, so a line the shell rejects gives an empty or short vector and the test's comparison
  // fails.
  for (size_t end; (end = r.output.find('\0', start)) != std::string::npos; start = end + 1)
    words.push_back(r.output.substr(start, end - start));
  return words;
}

// Each test gets two new temporary folders. `dir` holds the images and results and is the working
// directory. `config` is given to the program as XDG_CONFIG_HOME.
class BatchCli : public ::testing::Test {
 protected:
  // Runs the batch program with its own settings folder, in the test folder.
  RunResult run(std::vector<std::string> args, const std::string& program = ORVANEPRO_BATCH_BIN) {
    // The program path becomes argv[0]. Running in `dir` lets the tests pass relative image and
    // output names, which the program is expected to turn into paths under `dir`.
    args.insert(args.begin(), program);
    return testsupport::runProgram(args, dir.path(),
                                   {"XDG_CONFIG_HOME=" + config.path(), "ORVANEPRO_DEBUG_LOG"});
  }
  // Writes a 40x30 RGB TIFF. The variant shifts every channel, so images with different variants
  // differ. For example, pixel (0,0) is (30,20,100) for variant 1 and (60,40,140) for variant 2.
  // The describe tests expect these 40x30 sizes back.
  std::string image(const std::string& name, int variant) {
    std::string path = dir.file(name);
    testsupport::writeFile(path, metafix::rgbTiff(40, 30, [variant](int x, int y) {
      return std::array<int, 3>{(x * 5 + variant * 30) % 256, (y * 7 + variant * 20) % 256,
                                60 + variant * 40};
    }));
    return path;
  }
  // The raw converter path the program puts into its commands.
  static std::string dcrawPath() {
    // The override is set only for this lookup and then cleared, so later calls in the test
    // process see no override.
    setProgramFolderOverride(ORVANE_BIN_DIR);
    std::string path = getDcrawLocation();
    setProgramFolderOverride("");
    return path;
  }
  // " -x <path>" when a converter is chosen, else nothing (built-in decoder).
  static std::string converterWords() {
    const std::string path = dcrawPath();
    // An empty path gives no `-x` words. The expected command lines below then match a build
    // without a converter too.
    return path.empty() ? "" : " -x " + path;
  }
  // The batch program is expected to start the engine from this folder, so the printed command's
  // first word must be this path.
  static std::string enginePath() { return std::string(ORVANE_BIN_DIR) + "/orvane"; }
  // A copy of the batch program in its own folder, beside a stand-in engine.
  std::string isolatedProgram(const std::string& engineScript) {
    // The copy looks for its engine beside itself, in dir/bin. An empty script leaves no engine
    // there. A failing mkdir is ignored, so a second call in one test reuses the folder and
    // overwrites the copy and script.
    std::string folder = dir.file("bin");
    mkdir(folder.c_str(), 0755);
    std::string program = folder + "/orvanepro-batch";
    testsupport::writeFile(program, testsupport::readFile(ORVANEPRO_BATCH_BIN));
    chmod(program.c_str(), 0755);
    if (!engineScript.empty()) {
      testsupport::writeFile(folder + "/orvane", engineScript);
      chmod((folder + "/orvane").c_str(), 0755);
    }
    return program;
  }

  testsupport::TempDir dir;
  testsupport::TempDir config;
};

// `b` is created and passed before `a`, yet the command lists `a` first and the name is a_b.tif.
// So both the file order and the automatic name come from sorting, not from argument order.
TEST_F(BatchCli, PrintsTheDefaultCommandExactly) {
  std::string b = image("b.tif", 1);
  std::string a = image("a.tif", 0);
  RunResult r = run({"--print-command", "b.tif", "a.tif"});
  ASSERT_EQ(r.exitCode, 0) << r.output;
  // Files sorted as the window adds them, automatic name, the defaults'
  // options, as words of a POSIX shell.
  EXPECT_EQ(r.output, enginePath() + " --halo-free --focus-stack -u 1 -t 0.1 --raw ' -H 2 -q 3 -w'" + converterWords() +
                          " -o " + dir.file("a_b.tif") + " " + a + " " + b + "\n");
}

TEST_F(BatchCli, PrintsTheCommandOfASettingsFileWithSeveralGroupsChanged) {
  std::string a = image("a.tif", 0);
  std::string b = image("b.tif", 1);
  // Changes settings in several groups. It saves them to a file whose name contains a space, so
  // the path given with --settings must survive as one argument.
  auto changed = std::make_shared<OrvaneConfig>();
  changed->outputBitDepth = 16;            // output
  changed->compression = 1;
  changed->curveContrast = 1;              // exposure curve
  changed->nrLumaEnable = 1;               // noise reduction
  changed->nrLumaThreshold = 15;
  changed->nrLumaReductionAmount = 60;
  changed->bracketUp = 1.5f;               // bracketing
  changed->bracketDown = 1;
  changed->iterationCount = 1;             // weights
  changed->weightExposure2 = 0.5f;
  changed->weightContrast2 = 0.5f;
  changed->fusionPreset = 0;               // focus blending off
  changed->rawCARed = 1.0005f;             // raw
  changed->rawCABlue = 1;
  OrvaneSettings writer;
  writer.config = changed;
  std::string tft = dir.file("my settings.tft");
  ASSERT_TRUE(writer.saveToDisk(tft));

  RunResult r = run({"--settings", tft, "--print-command", "-o", "out/result.tif", a, b});
  ASSERT_EQ(r.exitCode, 0) << r.output;
  // The expected words come from the same builder with the same config, with the relative `-o`
  // made absolute under `dir`. Comparing against the shell's parse checks both content and
  // quoting.
  std::vector<std::string> expected = buildEngineCommandLine(*changed, {a, b}, false, false,
                                                             dir.file("out/result.tif"), {}, enginePath()).argv;
  EXPECT_EQ(shellWords(r.output), expected) << r.output;
  // Spot checks that each changed group reached the command. " -o /" confirms the output path is
  // absolute.
  for (const char* piece : {" --compression DEFLATE", " -a 16", " --cCo 1", " -nl 0.15 -nL 0.40",
                            " -b +1.5 -b -1", " --wExposure 0.5", " --wContrast 0.5",
                            "-C 1.0005 1", " -o /" })
    EXPECT_NE(r.output.find(piece), std::string::npos) << piece << "\n" << r.output;
  // With fusionPreset 0 the default's `--focus-stack -u 1` must be gone.
  EXPECT_EQ(r.output.find(" -u 1"), std::string::npos);
}

TEST_F(BatchCli, PreviewCommandIsLimitedToTheArea) {
  std::string a = image("a.tif", 0);
  // The preview size goes unchanged into `--gConstrain`, which sits right before the output
  // option.
  RunResult r = run({"--print-command", "--preview", "320x200", "-o", "p.jpg", a});
  ASSERT_EQ(r.exitCode, 0) << r.output;
  EXPECT_NE(r.output.find(" --gConstrain 320x200 -o " + dir.file("p.jpg") + " "), std::string::npos)
      << r.output;
  // In preview mode the raw option string ends with `-h` instead of the default's `-w`. The
  // converter words, if any, come before `--gConstrain`.
  EXPECT_NE(r.output.find("-h'" + converterWords() + " --gConstrain"), std::string::npos) << r.output;  // half-size raw preview
}

TEST_F(BatchCli, PrintedCommandIsSafeToPasteIntoAShell) {
  // The file name holds a command substitution, backticks, an apostrophe and a variable. If the
  // printed line were not quoted for the shell, parsing it would create PWNED or PWNED2 in `dir`
  // or split the name. The loop checks the normal and the preview command.
  const std::string hostile = "a \"$(touch PWNED)\" `touch PWNED2` it's $HOME.tif";
  std::string a = image(hostile, 0);
  for (const std::vector<std::string>& extra :
       {std::vector<std::string>{}, std::vector<std::string>{"--preview", "64x48"}}) {
    std::vector<std::string> args = {"--print-command"};
    args.insert(args.end(), extra.begin(), extra.end());
    args.push_back(hostile);
    RunResult r = run(args);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    std::vector<std::string> words = shellWords(r.output, dir.path());
    EXPECT_FALSE(testsupport::pathExists(dir.file("PWNED")));
    EXPECT_FALSE(testsupport::pathExists(dir.file("PWNED2")));
    ASSERT_FALSE(words.empty()) << r.output;
    EXPECT_EQ(words.back(), a) << r.output;
    EXPECT_EQ(words.front(), enginePath());
  }
  // The window's console keeps the front end's own quoting.
  OrvaneConfig config;
  // The text form for the window's console wraps the path in double quotes. That differs from the
  // shell quoting of the printed command.
  EXPECT_NE(buildEngineCommandLine(config, {a}, false, false, "").text.find(" \"" + a + "\""),
            std::string::npos);
}

// The arguments are in reverse order, and the result is still named from the sorted files. No
// carriage return may appear, so progress is written as whole lines.
TEST_F(BatchCli, RunsTheEngineAndWritesTheAutomaticallyNamedResult) {
  image("IMG_1.tif", 0);
  image("IMG_2.tif", 2);
  RunResult r = run({"IMG_2.tif", "IMG_1.tif"});
  ASSERT_EQ(r.exitCode, 0) << r.output;
  EXPECT_TRUE(testsupport::pathExists(dir.file("IMG_1_IMG_2.tif")));
  EXPECT_NE(r.output.find("[1/1] Processing batch:  2 images\n"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("Writing " + dir.file("IMG_1_IMG_2.tif")), std::string::npos);
  EXPECT_NE(r.output.find("\nProcessing Complete!"), std::string::npos);
  EXPECT_EQ(r.output.find('\r'), std::string::npos);
}

TEST_F(BatchCli, OutputNameWithoutExtensionGetsTheEnginesTif) {
  image("A.tif", 0);
  image("B.tif", 2);
  mkdir(dir.file("folder").c_str(), 0755);
  // A name without an extension gains `.tif`, and a given extension is kept. An empty name or an
  // existing folder, with or without a trailing slash, is rejected with status 2 and names the
  // folder as given.
  struct { const char* name; int status; const char* written; const char* text; } cases[] = {
      {"x", 0, "x.tif", "Writing "},
      {"out/y", 0, "out/y.tif", "Writing "},
      {"z.jpg", 0, "z.jpg", "Writing "},
      {"", 2, nullptr, "-o needs a file name"},
      {"folder", 2, nullptr, "-o needs a file name, not the folder 'folder'"},
      {"folder/", 2, nullptr, "-o needs a file name, not the folder 'folder/'"},
  };
  // `out` must exist before the "out/y" case runs. It is created after the table only because the
  // table holds no paths.
  mkdir(dir.file("out").c_str(), 0755);
  for (const auto& c : cases) {
    RunResult r = run({"-o", c.name, "A.tif", "B.tif"});
    EXPECT_EQ(r.exitCode, c.status) << c.name << "\n" << r.output;
    EXPECT_NE(r.output.find(c.text), std::string::npos) << c.name << "\n" << r.output;
    if (c.written != nullptr) {
      EXPECT_TRUE(testsupport::pathExists(dir.file(c.written))) << c.name;
      EXPECT_NE(r.output.find("Writing " + dir.file(c.written)), std::string::npos) << r.output;
    }
    // `-o` is given in every case, so the automatic name A_B.tif must never be written.
    EXPECT_FALSE(testsupport::pathExists(dir.file("A_B.tif"))) << c.name;
  }
}

// The unreadable second file makes the engine fail with 1. The batch program passes that status
// on, reports the batch and writes no result.
TEST_F(BatchCli, EngineFailureGivesItsStatus) {
  image("a.tif", 0);
  testsupport::writeFile(dir.file("b.tif"), "not an image");
  RunResult r = run({"a.tif", "b.tif"});
  EXPECT_EQ(r.exitCode, 1) << r.output;
  EXPECT_NE(r.output.find("An error was encountered processing batch 1"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("\nProcessing finished with errors\nFailed batch 1: processing returned 1"),
            std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("Processing Complete!"), std::string::npos) << r.output;
  EXPECT_FALSE(testsupport::pathExists(dir.file("a_b.tif")));
}

TEST_F(BatchCli, StandInEngineStatusAndMissingEngine) {
  image("a.tif", 0);
  // The script prints its arguments and exits 3. The batch program must pass the engine's output
  // through and return 3.
  std::string program = isolatedProgram("#!/bin/sh\necho stand-in engine \"$@\"\nexit 3\n");
  RunResult failing = run({"a.tif"}, program);
  EXPECT_EQ(failing.exitCode, 3) << failing.output;
  EXPECT_NE(failing.output.find("stand-in engine"), std::string::npos);
  // With the engine removed, starting it fails. A single batch then gives status 2 and the errno
  // text, in the same form as `strerror` plus the number 2.
  ASSERT_EQ(unlink(dir.file("bin/orvane").c_str()), 0);
  RunResult missing = run({"a.tif"}, program);
  EXPECT_EQ(missing.exitCode, 2);
  EXPECT_NE(missing.output.find("Cannot start " + dir.file("bin/orvane") + ": No such file or directory (error 2)"),
            std::string::npos) << missing.output;
  EXPECT_EQ(missing.output.find("CreateProcess"), std::string::npos) << missing.output;
  // Many batches: the batch line and the summary say why.
  RunResult folder = run({"--group-size", "1", "a.tif"}, program);
  EXPECT_EQ(folder.exitCode, 1) << folder.output;
  const std::string reason = "Cannot start " + dir.file("bin/orvane") + ": No such file or directory (error 2)";
  EXPECT_NE(folder.output.find("[1/1] FAILED with status 2: " + dir.file("a.tif") + ": " + reason), std::string::npos)
      << folder.output;
  EXPECT_NE(folder.output.find("Failed batch 1 (" + dir.file("a.tif") + "), status 2: " + reason), std::string::npos)
      << folder.output;
  EXPECT_EQ(folder.output.find("CreateProcess"), std::string::npos) << folder.output;
}

// A stand-in engine that says it has started, then waits (at most 30
// seconds) for the file "go" in the test folder; on SIGTERM it writes
// "engine-stopped" and exits 143, as the real engine does after cleaning up.
std::string waitingEngine(const std::string& folder) {
  // The loop polls every 0.05 s up to 600 times, about 30 seconds. The trap exits with 143, which
  // is 128 plus SIGTERM's 15, and leaves the engine-stopped file as proof it got SIGTERM. The
  // folder is embedded in double quotes, so a space in it would not split the path.
  return "#!/bin/sh\n"
         "trap 'echo stopped > \"" + folder + "/engine-stopped\"; exit 143' TERM\n"
         "echo engine started\n"
         "i=0\n"
         "while [ ! -e \"" + folder + "/go\" ] && [ $i -lt 600 ]; do sleep 0.05; i=$((i+1)); done\n"
         "echo engine finished\n";
}

// One SIGINT must not touch the engine. The program announces it will cancel, lets the engine run
// until "go" appears, then exits 130, which is 128 plus SIGINT. A missing engine-stopped file
// shows no SIGTERM was sent.
TEST_F(BatchCli, FirstCtrlCFinishesTheBatchThenCancels) {
  image("a.tif", 0);
  RunningProgram batch({isolatedProgram(waitingEngine(dir.path())), dir.file("a.tif")}, config.path());
  ASSERT_TRUE(batch.waitFor("engine started")) << batch.output;
  ASSERT_EQ(kill(batch.pid, SIGINT), 0);
  ASSERT_TRUE(batch.waitFor("cancelling after the current batch")) << batch.output;
  testsupport::writeFile(dir.file("go"), "");
  int status = batch.finish();
  EXPECT_EQ(status, 130) << batch.output;
  EXPECT_NE(batch.output.find("engine finished"), std::string::npos) << batch.output;
  EXPECT_NE(batch.output.find("\nProcessing Cancelled"), std::string::npos) << batch.output;
  EXPECT_EQ(batch.output.find("Processing Complete!"), std::string::npos) << batch.output;
  EXPECT_FALSE(testsupport::pathExists(dir.file("engine-stopped")));
}

TEST_F(BatchCli, SecondCtrlCOrSigtermStopsTheEngine) {
  // The engine runs in its own process group, so a terminal's Ctrl+C does
  // not reach it: the batch program must end it itself.
  struct { const char* name; std::vector<int> signals; int status; } cases[] = {
      {"Ctrl+C twice", {SIGINT, SIGINT}, 130},
      {"SIGTERM", {SIGTERM}, 143},
  };
  for (const auto& c : cases) {
    // Clears the marker left by the previous case, so each case proves its own stop.
    unlink(dir.file("engine-stopped").c_str());
    if (!testsupport::pathExists(dir.file("a.tif"))) image("a.tif", 0);
    RunningProgram batch({isolatedProgram(waitingEngine(dir.path())), dir.file("a.tif")}, config.path());
    ASSERT_TRUE(batch.waitFor("engine started")) << c.name << batch.output;
    // Before the second SIGINT it waits for the program's prompt. Otherwise both could arrive
    // while the first is still pending, and ordinary POSIX signals that are pending together are
    // delivered once.
    for (size_t i = 0; i < c.signals.size(); ++i) {
      if (i > 0) {
        ASSERT_TRUE(batch.waitFor("Ctrl+C again")) << c.name << batch.output;
      }
      ASSERT_EQ(kill(batch.pid, c.signals[i]), 0);
    }
    int status = batch.finish();
    EXPECT_EQ(status, c.status) << c.name << batch.output;
    EXPECT_TRUE(testsupport::pathExists(dir.file("engine-stopped"))) << c.name << batch.output;
    EXPECT_EQ(batch.output.find("engine finished"), std::string::npos) << c.name << batch.output;
    EXPECT_NE(batch.output.find("\nBatch 1 stopped\nProcessing Cancelled"), std::string::npos)
        << c.name << batch.output;
    EXPECT_EQ(batch.output.find("Processing Complete!"), std::string::npos) << c.name << batch.output;
  }
}

TEST_F(BatchCli, EngineEndsWhenTheBatchProgramIsKilled) {
  // This test process adopts orphans, so the engine becomes its child once
  // the batch program is gone and its end can be awaited.
  ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  image("a.tif", 0);
  RunningProgram batch({isolatedProgram(waitingEngine(dir.path())), dir.file("a.tif")}, config.path());
  ASSERT_TRUE(batch.waitFor("engine started")) << batch.output;
  ASSERT_EQ(kill(batch.pid, SIGKILL), 0);
  // A process killed by SIGKILL reports 128 + 9 = 137.
  EXPECT_EQ(batch.finish(), 128 + SIGKILL);
  // Every orphan (the engine, perhaps a sleep of its) ends; the engine by SIGTERM.
  int status = 0;
  // `waitpid(-1)` reaps children until none remain, so the engine and any sleep it started have
  // ended before the marker is checked. The script's 30-second limit bounds this wait.
  while (waitpid(-1, &status, 0) > 0) {}
  EXPECT_TRUE(testsupport::pathExists(dir.file("engine-stopped")));
  // Turns the subreaper flag back off, so later tests in this process do not adopt orphans.
  prctl(PR_SET_CHILD_SUBREAPER, 0);
}

TEST_F(BatchCli, DescribePrintsTheListColumns) {
  // Each described file gives one line of eight tab-separated columns. The first TIFF has only
  // size and the four rational entries, so its last four columns are empty.
  metafix::TiffBuilder placed;
  placed.addIfd({metafix::longs(256, {64}), metafix::longs(257, {48}), metafix::rational(282, 150, 1),
                 metafix::rational(283, 150, 1), metafix::rational(286, 2, 1), metafix::rational(287, 1, 1)});
  testsupport::writeFile(dir.file("placed.tif"), placed.build());
  metafix::TiffBuilder exif(false);
  exif.addIfd({metafix::pointer(34665, 1)});
  exif.addIfd({metafix::rational(33434, 1, 250), metafix::rational(33437, 56, 10),
               metafix::rational(37386, 50, 1), metafix::ascii(36867, "2024:05:01 10:30:00")});
  exif.setNext(0, -1);
  // The JPEG's size, 752x500, comes from the frame built here. Its EXIF rationals print as 5.6
  // from 56/10, 1/250 as written, and 50 from 50/1, followed by the date string unchanged.
  testsupport::writeFile(dir.file("shot.jpg"), metafix::jpegFile(metafix::exifApp1(exif.build()), 0xC0, 752, 500));
  RunResult r = run({"--describe", "placed.tif", "shot.jpg"});
  ASSERT_EQ(r.exitCode, 0) << r.output;
  EXPECT_EQ(r.output, "64\t48\t300\t150\t\t\t\t\n752\t500\t0\t0\t5.6\t1/250\t50\t2024:05:01 10:30:00\n");
}

TEST_F(BatchCli, DescribeOfFilesWithoutAnImageSaysSoAndFails) {
  image("good.tif", 0);
  testsupport::writeFile(dir.file("empty.jpg"), "");
  testsupport::writeFile(dir.file("text.tif"), "not an image");
  // Each unreadable file gives exit status 1 and a message naming it. The good file's line is
  // still printed, and no line of zeros stands in for the bad one.
  for (const char* name : {"empty.jpg", "text.tif"}) {
    RunResult r = run({"--describe", "good.tif", name});
    EXPECT_EQ(r.exitCode, 1) << name << "\n" << r.output;
    EXPECT_NE(r.output.find("40\t30\t0\t0\t\t\t\t\n"), std::string::npos) << r.output;  // the good file still
    EXPECT_NE(r.output.find(std::string("orvanepro-batch: cannot read the size of image file: ") + name + "\n"),
              std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("0\t0\t0\t0"), std::string::npos) << r.output;
  }
}

TEST_F(BatchCli, DescribeReadsATiffWithAHugePrivateTag) {
  // An image editor's layer data: 17 MB in one tag the front end never uses.
  metafix::TiffBuilder b;
  b.addIfd({metafix::longs(256, {64}), metafix::longs(257, {48}),
            metafix::bytesEntry(65000, metafix::UNDEFINED, std::string(17 << 20, 'L'))});
  testsupport::writeFile(dir.file("layered.tif"), b.build());
  RunResult r = run({"--describe", "layered.tif"});
  ASSERT_EQ(r.exitCode, 0) << r.output;
  EXPECT_EQ(r.output, "64\t48\t0\t0\t\t\t\t\n");
}

TEST_F(BatchCli, SamplePhotographsAreDescribedAndFused) {
  REQUIRE_SAMPLE_SET("pcb");
  REQUIRE_SAMPLE_SET("house");
  const std::string data = testsupport::sharedDataDir();
  RunResult d = run({"--describe", data + "/pcb/pcb_001.jpg", data + "/house/A.jpg"});
  ASSERT_EQ(d.exitCode, 0) << d.output;
  EXPECT_EQ(d.output, "2048\t1536\t0\t0\t1.8\t1/126\t2.5\t2015:06:30 05:35:02\n752\t500\t0\t0\t\t\t\t\n");
  // The typical batch: the bracket of four JPEG files, result into the test folder.
  RunResult r = run({"-o", "house.tif", data + "/house/D.jpg", data + "/house/A.jpg", data + "/house/C.jpg",
                     data + "/house/B.jpg"});
  ASSERT_EQ(r.exitCode, 0) << r.output;
  EXPECT_NE(r.output.find("  [1/4] " + data + "/house/A.jpg\n  [2/4] " + data + "/house/B.jpg"),
            std::string::npos) << r.output;
  EXPECT_NE(r.output.find("Writing " + dir.file("house.tif")), std::string::npos);
  EXPECT_TRUE(testsupport::pathExists(dir.file("house.tif")));
}

TEST_F(BatchCli, UsageErrorsAndHelp) {
  image("a.tif", 0);
  // garbage.tft is the first 4096 bytes of the program binary, and other.ini is readable INI text
  // in another format. Both must be rejected as settings files.
  testsupport::writeFile(dir.file("garbage.tft"), testsupport::readFile(ORVANEPRO_BATCH_BIN).substr(0, 4096));
  testsupport::writeFile(dir.file("other.ini"), "[Desktop Entry]\nName=Orvane\n");
  struct { std::vector<std::string> args; int status; const char* text; } cases[] = {
      {{}, 2, "no image files given"},
      {{"--bogus", "a.tif"}, 2, "unknown option '--bogus'"},
      {{"--settings", "missing.tft", "a.tif"}, 2, "cannot find settings file"},
      {{"--settings", "garbage.tft", "a.tif"}, 2, "'garbage.tft' is no settings file"},
      {{"--settings", "other.ini", "a.tif"}, 2, "'other.ini' is no settings file"},
      {{"--preview", "12", "a.tif"}, 2, "--preview needs WxH"},
      {{"-o"}, 2, "-o needs a value"},
      {{"missing.tif"}, 2, "cannot find image file"},
      {{"a.tif", "a.tif"}, 2, "image file given twice"},
      {{"--help"}, 0, "Usage: orvanepro-batch"},
  };
  // Each case checks the exit status and a part of the message. Usage errors give 2, and only
  // --help gives 0.
  for (const auto& c : cases) {
    RunResult r = run(c.args);
    EXPECT_EQ(r.exitCode, c.status) << r.output;
    EXPECT_NE(r.output.find(c.text), std::string::npos) << r.output;
  }
}

}  // namespace
