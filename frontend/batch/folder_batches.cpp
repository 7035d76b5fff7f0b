/*
 * Plans a run over groups of frames and words its reports. planBatches gives each group a 1-based
 * number, a result name that never lands on a file judged foreign, and an engine command.
 * planNotes and planConflicts check that plan before it runs, and batchListing shows it.
 * Afterwards, batchEndLine and summaryText report each batch's outcome, using failedFileOf to
 * point at the frame most likely behind a failure.
 */
#include "frontend/batch/folder_batches.h"


#include <cstdio>
#include <cstring>
#include <map>
#include <set>

#include "frontend/metadata/result_mark.h"
#include "frontend/batch/batch_controller.h"
#include "frontend/util/file_checker.h"

namespace {

// name with "-<n>" put before its extension.
std::string numberedName(const std::string& name, int n) {
  // A dot inside a folder name is no extension: "out.d/result" becomes "out.d/result-2", while
  // "out/a.tif" becomes "out/a-2.tif".
  const size_t slash = name.rfind('/');
  size_t dot = name.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) dot = name.size();
  return name.substr(0, dot) + "-" + std::to_string(n) + name.substr(dot);
}

// Numbered names are tried from -2 up to this number.
constexpr int kMaxNumberedNames = 1000;

std::string seconds(long long ms) {
  char text[32];
  // For example, 1234 ms gives "1.2 s".
  std::snprintf(text, sizeof text, "%.1f s", static_cast<double>(ms) / 1000.0);
  return text;
}

// The last file the engine named in a progress line ("[k/n] Analyzing
// <file>" or "[k/n] Pre-Processing <file>") that is one of paths.
std::string lastFileInProgress(const std::string& output, const std::vector<std::string>& paths) {
  std::string found;
  size_t foundAt = 0;
  // Every occurrence of both heads is scanned. The path matched at the latest position wins, and
  // at one position the longest match wins, so "/x/a10.tif" is not taken for "/x/a1".
  for (const char* head : {"] Analyzing ", "] Pre-Processing "}) {
    for (size_t at = output.find(head); at != std::string::npos; at = output.find(head, at + 1)) {
      const size_t start = at + std::strlen(head);
      for (const auto& p : paths)
        if (output.compare(start, p.size(), p) == 0 &&
            (found.empty() || at > foundAt || (at == foundAt && p.size() > found.size()))) {
          found = p;
          foundAt = at;
        }
    }
  }
  return found;
}

std::string countText(size_t n, const char* one, const char* many) {
  // For example, 1 gives "1 image" and 3 gives "3 images".
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

std::string failedFileOf(const PlannedBatch& batch, const std::string& output) {
  const std::vector<std::string> paths = batch.files();
  // The file the fatal line names, else one that cannot be read at all,
  // else the one the engine was working on.
  const std::string fatal = fatalLineOf(output);
  std::string named;
  // The longest path found in the fatal line wins, so a path that is a prefix of another cannot
  // hide it.
  for (const auto& p : paths)
    if (fatal.find(p) != std::string::npos && p.size() > named.size()) named = p;
  if (!named.empty()) return named;
  for (const Frame& f : batch.frames)
    if (f.unreadable) return f.path;
  const std::string working = lastFileInProgress(output, paths);
  // This fallback to the first frame needs a batch with at least one frame.
  return working.empty() ? batch.frames.front().path : working;
}

std::vector<std::string> PlannedBatch::files() const {
  std::vector<std::string> names;
  for (const Frame& f : frames) names.push_back(f.path);
  return names;
}

std::string batchResultName(const std::vector<std::string>& files, const std::string& outputFolder) {
  std::string name = BatchController::getAutoOutputName(files);
  // An empty folder or an empty automatic name gives the automatic name unchanged. Otherwise the
  // name's shortName part goes into the folder, with a '/' added when the folder lacks one.
  if (outputFolder.empty() || name.empty()) return name;
  std::string folder = outputFolder;
  if (folder.back() != '/') folder += '/';
  return folder + FileChecker::shortName(name);
}

std::vector<PlannedBatch> planBatches(OrvaneConfig& config, const std::vector<std::vector<Frame>>& groups,
                                      const std::string& outputFolder, const std::string& enginePath) {
  std::vector<PlannedBatch> plan;
  for (const auto& group : groups) {
    PlannedBatch batch;
    batch.number = plan.size() + 1;
    batch.frames = group;
    std::vector<std::string> files = batch.files();
    const std::string wanted = batchResultName(files, outputFolder);
    // A file that is not the engine's result is never replaced: the batch
    // takes the first free numbered name (or its own earlier result there).
    batch.result = wanted;
    ExistingFile existing = judgeExistingFile(batch.result);
    // The search stops at the first name not judged foreign, or after -1000. A name that holds
    // this program's own earlier result is taken again.
    for (int n = 2; existing == ExistingFile::Foreign && n <= kMaxNumberedNames; ++n) {
      batch.result = numberedName(wanted, n);
      existing = judgeExistingFile(batch.result);
    }
    // keptFile names the foreign file that moved the batch away, for planNotes.
    if (batch.result != wanted) batch.keptFile = wanted;
    // Only a complete earlier result of ours marks the batch as existing, which batchListing shows
    // as "(exists)".
    batch.resultExists = existing == ExistingFile::OursComplete;
    batch.command = buildEngineCommandLine(config, files, false, false, batch.result, {}, enginePath);
    plan.push_back(std::move(batch));
  }
  return plan;
}

std::vector<std::string> planNotes(const std::vector<PlannedBatch>& plan) {
  std::vector<std::string> notes;
  for (const auto& batch : plan)
    if (!batch.keptFile.empty())
      notes.push_back(batch.keptFile + " is not a result of Orvane and stays as it is: batch " +
                      std::to_string(batch.number) + " writes " + batch.result);
  return notes;
}

std::vector<std::string> planConflicts(const std::vector<PlannedBatch>& plan) {
  std::vector<std::string> conflicts;
  std::set<std::string> inputs;
  // Inputs are gathered over every batch first, so a result equal to any batch's frame is
  // reported, not only its own. Paths compare as exact strings.
  for (const auto& batch : plan)
    for (const auto& f : batch.frames) inputs.insert(f.path);
  std::map<std::string, size_t> owner;
  for (const auto& batch : plan) {
    // The map keeps the first batch that claimed a name, so a third batch with the same name is
    // also reported against that first one.
    auto [it, fresh] = owner.emplace(batch.result, batch.number);
    if (!fresh)
      conflicts.push_back("batches " + std::to_string(it->second) + " and " + std::to_string(batch.number) +
                          " would both write " + batch.result);
    if (inputs.count(batch.result) != 0)
      conflicts.push_back("batch " + std::to_string(batch.number) + " would overwrite its input " + batch.result);
  }
  return conflicts;
}

std::string batchListing(const std::vector<PlannedBatch>& plan) {
  std::string text;
  for (const auto& batch : plan) {
    // Each batch gives a head line such as "Batch 2: 3 images -> out.tif", then one indented line
    // per frame with its capture text, "(unreadable)" or "(no capture time)".
    text += "Batch " + std::to_string(batch.number) + ": " +
            countText(batch.frames.size(), "image", "images") + " -> " + batch.result +
            (batch.resultExists ? " (exists)" : "") + "\n";
    for (const auto& f : batch.frames)
      text += "  " + f.path + "  " +
              (f.unreadable ? std::string("(unreadable)") : f.time ? f.time->text : std::string("(no capture time)")) +
              "\n";
  }
  return text;
}

std::string batchEndLine(const PlannedBatch& batch, size_t total, const BatchOutcome& outcome) {
  std::string head = "[" + std::to_string(batch.number) + "/" + std::to_string(total) + "] ";
  switch (outcome.end) {
    case BatchEnd::Done:
      return head + "done in " + seconds(outcome.job.elapsedMs) + ": " + batch.result;
    case BatchEnd::Skipped:
      return head + "skipped, result exists: " + batch.result;
    case BatchEnd::Failed:
      return head + "FAILED with status " + std::to_string(outcome.job.exitCode) + ": " +
             failedFileOf(batch, outcome.job.output) + ": " + fatalLineOf(outcome.job.output);
    case BatchEnd::Stopped:
      return head + "stopped: " + batch.result;
    case BatchEnd::NotRun:
      break;
  }
  // NotRun ends here, and so does any value the switch does not return for.
  return head + "not run: " + batch.result;
}

std::string summaryText(const std::vector<PlannedBatch>& plan, const std::vector<BatchOutcome>& outcomes) {
  // One counter per BatchEnd value, indexed by the value itself. The stopped and not-run counts
  // appear only when above zero.
  size_t count[5] = {};
  for (const auto& o : outcomes) ++count[static_cast<int>(o.end)];
  std::string text = "Batches: " + std::to_string(plan.size()) +
                     ", done: " + std::to_string(count[static_cast<int>(BatchEnd::Done)]) +
                     ", skipped: " + std::to_string(count[static_cast<int>(BatchEnd::Skipped)]) +
                     ", failed: " + std::to_string(count[static_cast<int>(BatchEnd::Failed)]);
  if (count[static_cast<int>(BatchEnd::Stopped)] > 0)
    text += ", stopped: " + std::to_string(count[static_cast<int>(BatchEnd::Stopped)]);
  if (count[static_cast<int>(BatchEnd::NotRun)] > 0)
    text += ", not run: " + std::to_string(count[static_cast<int>(BatchEnd::NotRun)]);
  text += "\n";
  // Only pairs present in both lists are read, so a shorter outcome list leaves the later batches
  // out of the failure lines.
  for (size_t i = 0; i < plan.size() && i < outcomes.size(); ++i) {
    if (outcomes[i].end != BatchEnd::Failed) continue;
    text += "Failed batch " + std::to_string(plan[i].number) + " (" + failedFileOf(plan[i], outcomes[i].job.output) +
            "), status " + std::to_string(outcomes[i].job.exitCode) + ": " +
            fatalLineOf(outcomes[i].job.output) + "\n";
  }
  return text;
}
