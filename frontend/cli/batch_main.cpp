// orvanepro-batch: the front end's batch processing for scripts and
// servers. It forms one batch of the given files exactly as the main
// window would and prints or runs its engine command; only the wiring to
// the terminal is its own.
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "frontend/batch/image_list.h"
#include "frontend/config/engine_command.h"
#include "frontend/config/ini_file.h"
#include "frontend/config/orvane_config.h"
#include "frontend/config/orvane_settings.h"
#include "frontend/batch/batch_controller.h"
#include "frontend/batch/batch_grouping.h"
#include "frontend/engine_client/console_buffer.h"
#include "frontend/config/debug_logger.h"
#include "frontend/batch/folder_batches.h"
#include "frontend/batch/folder_job.h"
#include "frontend/batch/image_details.h"
#include "frontend/batch/image_scan.h"
#include "frontend/util/queue_dispatcher.h"
#include "frontend/util/gui_services.h"
#include "frontend/util/shell_quote.h"
#include "frontend/util/sorter.h"

namespace {

// This exit status is also returned when the scan, the plan, a settings file or a --describe file
// cannot be used, not only for bad options.
constexpr int EXIT_USAGE = 2;

const char* const USAGE =
    "Usage: orvanepro-batch [--settings FILE.tft] [--print-command] [--preview WxH]\n"
    "                       [-o NAME] FILE...\n"
    "       orvanepro-batch (--group-size N | --max-gap SECONDS)... [--settings FILE.tft]\n"
    "                       [-o DIR] [--skip-existing] [--jobs N]\n"
    "                       [--print-batches | --print-jobs] FILE|DIR...\n"
    "       orvanepro-batch --describe FILE...\n"
    "       orvanepro-batch --help\n"
    "\n"
    "Fuses the image files as one batch with the Orvane engine (orvane, found\n"
    "beside this program), exactly as the Orvane Pro window does.\n"
    "\n"
    "  --settings FILE.tft  fusion settings to use (default: the program settings\n"
    "                       file of Orvane Pro, else the defaults)\n"
    "  -o NAME              output file name (\".tif\" added when it has no extension;\n"
    "                       default: the automatic name, the first\n"
    "                       file's name without extension + \"_\" + the last file's\n"
    "                       short name without extension + \".tif\")\n"
    "  --print-command      print the engine command line (for a POSIX shell)\n"
    "                       instead of running it\n"
    "  --preview WxH        a small preview limited to W x H pixels instead of the\n"
    "                       full result (JPEG; default name in the temporary folder)\n"
    "  --describe           print per file, tab-separated: width, height, x offset,\n"
    "                       y offset, aperture, shutter, focal length, date\n"
    "  --debug-log          write the debug log qro_log.txt into the data folder\n"
    "                       (also ORVANEPRO_DEBUG_LOG=2)\n"
    "  --help               show this text\n"
    "\n"
    "Many batches at once: the JPEG, TIFF and raw files named or found in the\n"
    "folders (not their sub-folders), ordered by capture time (Exif), are cut\n"
    "into batches, each fused into its automatic name.\n"
    "\n"
    "  --group-size N       a new batch every N frames\n"
    "  --max-gap SECONDS    a new batch where the camera paused more than SECONDS\n"
    "                       (or a frame has no capture time)\n"
    "  -o DIR               put the results into folder DIR (default: beside the\n"
    "                       first file of each batch)\n"
    "  --skip-existing      leave out batches whose result exists\n"
    "  --jobs N             run N engines at once (default 1)\n"
    "  --print-batches      list the batches and their files, run nothing\n"
    "  --print-jobs         print one engine command per batch, one a line, quoted\n"
    "                       for a POSIX shell (control characters in names as\n"
    "                       $'...' for bash), for GNU parallel; run nothing\n"
    "\n"
    "One batch: Ctrl+C once: the run stops after the current batch; twice: the\n"
    "engine is stopped at once (it removes its temporary files). SIGTERM stops it\n"
    "at once. Many batches: Ctrl+C or SIGTERM starts no further batch, stops the\n"
    "running engines and prints the summary.\n"
    "\n"
    "Exit status: 0 when every batch succeeded; the engine's status when the one\n"
    "batch failed, 1 when one of many failed; 130 after Ctrl+C, 143 after\n"
    "SIGTERM; 2 for a usage error.\n";

// 128 plus the signal number, as a shell reports a process ended by that signal; this gives 130
// for SIGINT.
constexpr int EXIT_INTERRUPTED = 128 + SIGINT;

// Both are volatile sig_atomic_t because the handlers write them while the main thread's loops and
// the interrupted hooks read them.
volatile sig_atomic_t gInterrupts = 0;  // Ctrl+C presses
volatile sig_atomic_t gStopSignal = 0;  // SIGTERM or SIGHUP: stop at once

// The handler counts presses rather than setting a flag, so stopNow can tell a second Ctrl+C from
// the first.
void onInterrupt(int) { gInterrupts = gInterrupts + 1; }
// Keeps the signal number; the exit status is later 128 plus it, which is 143 for SIGTERM.
void onStopSignal(int signo) { gStopSignal = signo; }

// Handlers are installed only just before a run starts, so a signal during parsing or scanning
// ends the program the default way.
void installSignalHandlers() {
  ::signal(SIGINT, onInterrupt);
  ::signal(SIGTERM, onStopSignal);
  ::signal(SIGHUP, onStopSignal);
}

// The one-batch run's hard stop: a stop signal or a second Ctrl+C. A single Ctrl+C only asks for a
// cancel after the current batch.
bool stopNow() { return gStopSignal != 0 || gInterrupts >= 2; }

struct Options {
  std::string settingsFile;
  bool printCommand = false;
  bool describe = false;
  bool preview = false;
  PreviewArea area;
  // haveName records that -o was given. outputName is then a file name for one batch and a folder
  // for many.
  bool haveName = false;
  std::string outputName;
  std::vector<std::string> files;
  // Many batches.
  GroupingRule grouping;
  bool printBatches = false;
  bool printJobs = false;
  bool skipExisting = false;
  size_t jobs = 1;
  // Tracks that --jobs was given, so it can be refused without grouping even when its value is 1.
  bool jobsGiven = false;
  // Either rule turns grouping on; "--max-gap 0" counts too, since only the gap's presence is
  // tested.
  bool grouped() const { return grouping.groupSize > 0 || grouping.maxGapSeconds.has_value(); }
};

// Exits the process directly, so callers need no return path after it.
[[noreturn]] void usageError(const std::string& message) {
  std::fprintf(stderr, "orvanepro-batch: %s\nTry 'orvanepro-batch --help'.\n", message.c_str());
  std::exit(EXIT_USAGE);
}

// A whole number from 1 to 100000.
bool parseCount(const std::string& text, size_t& count) {
  char* end = nullptr;
  errno = 0;
  long long v = std::strtoll(text.c_str(), &end, 10);
  // end must reach the string's end, so "3x", "0" and "100001" fail; leading spaces are skipped by
  // strtoll.
  if (text.empty() || *end != '\0' || errno != 0 || v < 1 || v > 100000) return false;
  count = static_cast<size_t>(v);
  return true;
}

// Seconds: a number of at least 0 ('.' or ',' as decimal point).
bool parseSeconds(std::string text, double& seconds) {
  // The comma becomes a point so that "1,5" and "1.5" both read as 1.5.
  for (char& c : text)
    if (c == ',') c = '.';
  char* end = nullptr;
  double v = std::strtod(text.c_str(), &end);
  // isfinite rejects "inf" and "nan", which strtod accepts.
  if (text.empty() || *end != '\0' || !std::isfinite(v) || v < 0) return false;
  seconds = v;
  return true;
}

bool parseArea(const std::string& text, PreviewArea& area) {
  int w = 0, h = 0;
  char x = 0, extra = 0;
  // A count of exactly three means nothing follows the height. "640x480" gives w 640, x 'x' and h
  // 480, while "640x480p" fills extra and fails.
  if (std::sscanf(text.c_str(), "%d%c%d%c", &w, &x, &h, &extra) != 3 || (x != 'x' && x != 'X') ||
      w <= 0 || h <= 0)
    return false;
  area.width = w;
  area.height = h;
  return true;
}

Options parseOptions(std::vector<std::string> args) {
  Options o;
  // After "--", every argument is a file, even one starting with '-'.
  bool onlyFiles = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Takes the next argument by advancing the loop's i; a missing value is a usage error.
    auto value = [&](const char* what) -> std::string {
      if (i + 1 >= args.size()) usageError(std::string(what) + " needs a value");
      return args[++i];
    };
    // Empty arguments and a lone "-" are taken as file names.
    if (onlyFiles || a.empty() || a[0] != '-' || a == "-") {
      o.files.push_back(a);
    } else if (a == "--") {
      onlyFiles = true;
    } else if (a == "--help" || a == "-h") {
      std::fputs(USAGE, stdout);
      std::exit(0);
    } else if (a == "--settings") {
      o.settingsFile = value("--settings");
    } else if (a == "--print-command") {
      o.printCommand = true;
    } else if (a == "--describe") {
      o.describe = true;
    } else if (a == "--preview") {
      std::string v = value("--preview");
      if (!parseArea(v, o.area)) usageError("--preview needs WxH with two positive numbers, not '" + v + "'");
      o.preview = true;
    } else if (a == "--group-size") {
      std::string v = value("--group-size");
      if (!parseCount(v, o.grouping.groupSize)) usageError("--group-size needs a whole number of at least 1, not '" + v + "'");
    } else if (a == "--max-gap") {
      std::string v = value("--max-gap");
      double seconds = 0;
      if (!parseSeconds(v, seconds)) usageError("--max-gap needs a number of seconds, not '" + v + "'");
      // A later --max-gap replaces an earlier one, as with every option that takes a value.
      o.grouping.maxGapSeconds = seconds;
    } else if (a == "--jobs") {
      std::string v = value("--jobs");
      if (!parseCount(v, o.jobs)) usageError("--jobs needs a whole number of at least 1, not '" + v + "'");
      o.jobsGiven = true;
    } else if (a == "--print-batches") {
      o.printBatches = true;
    } else if (a == "--print-jobs") {
      o.printJobs = true;
    } else if (a == "--skip-existing") {
      o.skipExisting = true;
    } else if (a == "-o") {
      o.outputName = value("-o");
      o.haveName = true;
    } else {
      usageError("unknown option '" + a + "'");
    }
  }
  if (o.files.empty()) usageError("no image files given");
  // Combinations are checked only after all arguments are read, so the order of options on the
  // command line does not matter.
  if (o.grouped()) {
    if (o.printCommand || o.preview || o.describe)
      usageError("--print-command, --preview and --describe take one batch, not --group-size or --max-gap");
    if (o.printBatches && o.printJobs) usageError("--print-batches and --print-jobs exclude each other");
  } else if (o.printBatches || o.printJobs || o.skipExisting || o.jobsGiven) {
    usageError("--print-batches, --print-jobs, --skip-existing and --jobs need --group-size or --max-gap");
  }
  return o;
}

// A full path, as the window's file dialogs give them.
std::string absolutePath(const std::string& name) {
  // Relative names are joined to the current folder without normalising, so "a/../b.jpg" stays as
  // written. If getcwd fails, the name comes back unchanged.
  if (!name.empty() && name[0] == '/') return name;
  char cwd[4096];
  if (::getcwd(cwd, sizeof cwd) == nullptr) return name;
  return std::string(cwd) + "/" + name;
}

bool isFile(const std::string& path) {
  struct stat st {};
  // stat follows symbolic links, so a link to a regular file counts as a file.
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The result's name as given with -o, with the engine's ".tif" (".jpg" for
// a preview) added when it has no extension; an empty name or a folder is
// a usage error.
std::string resultFileName(const std::string& name, bool preview) {
  if (name.empty()) usageError("-o needs a file name");
  struct stat st {};
  // A trailing '/' is refused even when no such folder exists.
  if (name.back() == '/' || (::stat(name.c_str(), &st) == 0 && S_ISDIR(st.st_mode)))
    usageError("-o needs a file name, not the folder '" + name + "'");
  // Any existing extension is kept: "out.png" stays as it is, while "out" becomes "out.tif", or
  // "out.jpg" with --preview.
  if (!std::filesystem::path(name).extension().empty()) return name;
  return name + (preview ? ".jpg" : ".tif");
}

// The console's texts end lines with CR LF; a terminal wants LF.
void printConsoleText(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i)
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) out += text[i];
  std::fwrite(out.data(), 1, out.size(), stdout);
  std::fflush(stdout);
}

// The command as a POSIX shell line: a file name such as "$(touch X)"
// pasted into a terminal stays a name.
int printCommand(const EngineCommand& cmd) {
  std::printf("%s\n", shellCommandLine(cmd.argv).c_str());
  return 0;
}

int describe(const std::vector<std::string>& files) {
  int status = 0;
  for (const auto& f : files) {
    std::string path = absolutePath(f);
    if (!isFile(path)) {
      std::fprintf(stderr, "orvanepro-batch: cannot find image file: %s\n", f.c_str());
      // Missing files give status 2 and unreadable ones give 1, but 1 never overwrites 2. Every
      // file is still tried.
      status = EXIT_USAGE;
      continue;
    }
    ImageDetails c = readImageDetails(path);
    if (c.width <= 0 || c.height <= 0) {
      std::fprintf(stderr, "orvanepro-batch: cannot read the size of image file: %s\n", f.c_str());
      if (status == 0) status = 1;
      continue;
    }
    std::printf("%d\t%d\t%d\t%d\t%s\t%s\t%s\t%s\n", c.width, c.height, c.xOffset, c.yOffset,
                c.aperture.c_str(), c.shutter.c_str(), c.focalLength.c_str(), c.date.c_str());
  }
  return status;
}

// Many batches: collect the frames, cut them into batches, then list,
// print or run them.
int runGrouped(const Options& o, OrvaneConfig& config) {
  ImageScan scan = collectImageFiles(o.files);
  for (const auto& e : scan.errors) std::fprintf(stderr, "orvanepro-batch: %s\n", e.c_str());
  // Every message is printed first; then any unusable argument stops the job before a single frame
  // is read.
  if (!scan.errors.empty()) return EXIT_USAGE;
  for (const auto& r : scan.earlierResults)
    std::fprintf(stderr, "orvanepro-batch: leaving out an earlier result: %s\n", r.c_str());
  // A scan that leaves nothing, such as only earlier results or folders without images, is a usage
  // error.
  if (scan.files.empty()) usageError("no image files found");

  std::vector<Frame> frames;
  for (const auto& f : scan.files) frames.push_back({f, readCaptureTime(f), isUnreadableFrame(f)});
  // Warnings are printed from the frames in scan order, before orderFrames reorders them.
  for (const auto& w : frameWarnings(frames, o.grouping)) std::fprintf(stderr, "orvanepro-batch: %s\n", w.c_str());
  orderFrames(frames);

  std::string outputFolder;
  if (o.haveName) {
    // With grouping, -o names a folder, so an empty value is refused here rather than in
    // resultFileName.
    if (o.outputName.empty()) usageError("-o needs a folder name");
    std::error_code ec;
    outputFolder = std::filesystem::absolute(o.outputName, ec).lexically_normal().string();
    if (ec) usageError("cannot use the output folder '" + o.outputName + "': " + ec.message());
    // The printed jobs need the folder as much as the job run here.
    if (!o.printBatches && !std::filesystem::is_directory(outputFolder, ec) &&
        !std::filesystem::create_directories(outputFolder, ec))
      usageError("cannot make the output folder '" + o.outputName + "'");
  }
  // An empty outputFolder leaves each result beside its batch's first file.
  std::vector<PlannedBatch> plan = planBatches(config, cutIntoBatches(frames, o.grouping), outputFolder);
  for (const auto& note : planNotes(plan)) std::fprintf(stderr, "orvanepro-batch: %s\n", note.c_str());
  std::vector<std::string> conflicts = planConflicts(plan);
  for (const auto& c : conflicts) std::fprintf(stderr, "orvanepro-batch: %s\n", c.c_str());
  // Conflicts stop everything, including --print-batches, which is handled after this point.
  if (!conflicts.empty()) return EXIT_USAGE;

  if (o.printBatches) {
    std::fputs(batchListing(plan).c_str(), stdout);
    return 0;
  }
  if (o.printJobs) {
    // --skip-existing applies to the printed jobs as well as to a run.
    for (const auto& batch : plan)
      if (!(o.skipExisting && batch.resultExists))
        std::printf("%s\n", shellJobLine(batch.command.argv).c_str());
    return 0;
  }

  FolderJobSettings settings;
  settings.parallelJobs = o.jobs;
  settings.skipExisting = o.skipExisting;
  // The bar and the terminal width are used only on a terminal; output to a pipe or file gets
  // plain lines.
  settings.progressBar = ::isatty(STDOUT_FILENO) == 1;
  winsize size {};
  // A failed ioctl or a width of 0 columns keeps the default of 80.
  if (settings.progressBar && ::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
    settings.width = size.ws_col;
  // A single Ctrl+C already stops a grouped job, unlike the one-batch run, which waits for a
  // second one.
  settings.interrupted = [] { return gInterrupts > 0 || gStopSignal != 0; };
  installSignalHandlers();
  std::vector<BatchOutcome> outcomes = runFolderJob(plan, settings);
  std::fputs(summaryText(plan, outcomes).c_str(), stdout);
  std::fflush(stdout);
  // A stop signal outranks Ctrl+C, and both outrank batch results: SIGTERM gives 143 even if every
  // batch finished.
  if (gStopSignal != 0) return 128 + gStopSignal;
  if (gInterrupts > 0) return EXIT_INTERRUPTED;
  for (const auto& outcome : outcomes)
    if (outcome.end != BatchEnd::Done && outcome.end != BatchEnd::Skipped) return 1;
  return 0;
}

}  // namespace

int runProgram(std::vector<std::string> args);

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  try {
    // Only filesystem_error is caught here; any other exception ends the program as usual.
    return runProgram(args);
  } catch (const std::filesystem::filesystem_error& e) {
    // A name that cannot be used (a relative one after the current folder
    // was removed): the command line asked for something impossible.
    std::fprintf(stderr, "orvanepro-batch: %s\n", e.what());
    return EXIT_USAGE;
  }
}

int runProgram(std::vector<std::string> args) {
  configureDebugLogger(args);
  Options o = parseOptions(args);
  // --describe needs no settings, so it returns before any are read.
  if (o.describe) return describe(o.files);

  // Settings: the given file, else the program settings file, else defaults.
  OrvaneSettings settings;
  // The config is shared: the settings read into it, and it is then handed to the planner or the
  // controller.
  auto config = std::make_shared<OrvaneConfig>();
  settings.config = config;
  if (!o.settingsFile.empty()) {
    if (!isFile(o.settingsFile)) usageError("cannot find settings file '" + o.settingsFile + "'");
    std::optional<IniFile> ini = IniFile::load(o.settingsFile);
    if (!ini) usageError("cannot read settings file '" + o.settingsFile + "'");
    if (!OrvaneSettings::holdsSettings(*ini))
      usageError("'" + o.settingsFile + "' is no settings file: it holds no Orvane Pro settings");
    // A settings file that fails to load into the config ends with status 2, and no message is
    // printed here.
    if (!settings.readFromIni(*ini)) return EXIT_USAGE;
  } else {
    settings.readFromDisk("");
  }
  // Grouped runs leave here and never reach the one-batch controller below.
  if (o.grouped()) return runGrouped(o, *config);

  // One batch, formed as the window adds files: sorted, each file once.
  std::vector<std::string> files;
  for (const auto& f : o.files) files.push_back(absolutePath(f));
  // Files are sorted before they are added, as the window does, so the batch order does not follow
  // the command-line order.
  Sorter::sortCollection(files);
  ImageList list;
  for (const auto& f : files) {
    if (!isFile(f)) usageError("cannot find image file '" + f + "'");
    // Paths are compared as text after absolutePath; each row is placed in batch 1 with empty
    // details.
    if (!list.add(makeImageRow(f, 1, ImageDetails{})))
      usageError("image file given twice: '" + f + "'");
  }

  QueueDispatcher dispatcher;
  BatchController ctl(list, config, dispatcher);
  ctl.outputManual = o.haveName;
  // The extension is added first, and only then is the name made absolute.
  ctl.outputName = o.haveName ? absolutePath(resultFileName(o.outputName, o.preview)) : "";
  ctl.launchFinalImage = false;

  if (o.preview) {
    // Without -o, the preview goes to a fixed name in the temporary folder.
    std::string name = o.haveName ? ctl.outputName : getTempDirectory() + "Orvane Pro_preview_01.jpg";
    EngineCommand cmd = buildEngineCommandLine(*config, ctl.getBatchFiles(1), true, false, name, o.area);
    if (o.printCommand) return printCommand(cmd);
    // A preview is one engine run: any interruption ends it.
    ProcessRunner runner;
    runner.addListener(printConsoleText);
    // Any interruption at all ends the preview, since there is no next batch to cancel toward.
    runner.stopWhen = [] { return gInterrupts > 0 || gStopSignal != 0; };
    installSignalHandlers();
    // runner.execute's result becomes the program's exit status.
    return runner.execute(cmd.argv);
  }

  if (o.printCommand) {
    std::vector<std::string> batch = ctl.getBatchFiles(1);
    // Asking for batch 1 of 1 names the result the same way a real run would.
    return printCommand(buildEngineCommandLine(*config, batch, false, false, ctl.outputNameFor(1, 1, batch)));
  }

  ConsoleBuffer console;
  console.onAppend = printConsoleText;
  ctl.console = &console;
  bool cancelAsked = false, stopAsked = false;
  installSignalHandlers();
  // The first click starts the run; a later call, made on Ctrl+C, acts as the window's Cancel
  // button.
  ctl.processButtonClick();
  // No window here: this thread waits for the engine's reports and looks
  // at the interruptions in between.
  while (ctl.runState() != RunState::Idle) {
    // Runs whatever the dispatcher has queued, waiting only a bounded time so the signal counters
    // are still checked when nothing arrives.
    dispatcher.waitAndRun(50);
    // Checked again so that a run which has just ended is not sent a stop or a cancel.
    if (ctl.runState() == RunState::Idle) break;
    // The stop test comes first, so a second Ctrl+C stops the engine even after a cancel was
    // asked. Each request is sent only once.
    if (stopNow() && !stopAsked) {
      stopAsked = true;
      std::fputs("\norvanepro-batch: stopping the engine\n", stderr);
      ctl.stopEngine();
    } else if (gInterrupts == 1 && !cancelAsked) {
      cancelAsked = true;
      std::fputs("\norvanepro-batch: cancelling after the current batch "
                 "(Ctrl+C again stops it now)\n", stderr);
      ctl.processButtonClick();  // as the window's Cancel button
    }
  }
  // Ends the last console line of the engine's output.
  std::fputs("\n", stdout);
  switch (ctl.lastOutcome) {
    case RunOutcome::Complete: return 0;
    // The engine's error code, or 1 when that code is 0.
    case RunOutcome::Failed: return ctl.lastErrorCode != 0 ? ctl.lastErrorCode : 1;
    // A cancel caused by a stop signal gives 128 plus that signal; otherwise it gives 130.
    case RunOutcome::Cancelled: return gStopSignal != 0 ? 128 + gStopSignal : EXIT_INTERRUPTED;
    case RunOutcome::None: break;
  }
  // Reached when RunOutcome::None is the outcome: no result was recorded, so the status is 1.
  return 1;
}
