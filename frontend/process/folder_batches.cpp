/*
 * Plans a run from grouped frames and builds the texts shown about it. planBatches numbers groups
 * from 1, names each result with batchResultName, records whether that result already exists and
 * builds its engine command. planConflicts checks the finished plan. batchListing, batchEndLine
 * and summaryText format the plan and the BatchOutcome of each batch.
 */
#include "frontend/process/folder_batches.h"

#include <sys/stat.h>

#include <cstdio>
#include <map>
#include <set>

#include "frontend/process/batch_controller.h"
#include "frontend/util/file_checker.h"

namespace {

bool exists(const std::string& path) {
  struct stat st {};
  // Any successful stat counts, so a folder at the result path also counts as existing.
  return ::stat(path.c_str(), &st) == 0;
}

std::string seconds(long long ms) {
  char text[32];
  // 1234 ms gives "1.2 s".
  std::snprintf(text, sizeof text, "%.1f s", static_cast<double>(ms) / 1000.0);
  return text;
}

std::string countText(size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

std::vector<std::string> PlannedBatch::files() const {
  std::vector<std::string> names;
  for (const Frame& f : frames) names.push_back(f.path);
  return names;
}

std::string batchResultName(const std::vector<std::string>& files, const std::string& outputFolder) {
  std::string name = cBatchController::getAutoOutputName(files);
  // With no outputFolder the automatic name is returned as is; otherwise only its short name is
  // joined to the folder, with a '/' added when missing.
  if (outputFolder.empty() || name.empty()) return name;
  std::string folder = outputFolder;
  if (folder.back() != '/') folder += '/';
  return folder + cFileChecker::ShortName(name);
}

std::vector<PlannedBatch> planBatches(cOrvaneConfig& config, const std::vector<std::vector<Frame>>& groups,
                                      const std::string& outputFolder, const std::string& enginePath) {
  std::vector<PlannedBatch> plan;
  for (const auto& group : groups) {
    PlannedBatch batch;
    // Numbers count from 1 in group order and match the "[n/total]" heads of batchEndLine.
    batch.number = plan.size() + 1;
    batch.frames = group;
    std::vector<std::string> files = batch.files();
    batch.result = batchResultName(files, outputFolder);
    batch.resultExists = exists(batch.result);
    batch.command = buildEngineCommandLine(config, files, false, false, batch.result, {}, enginePath);
    plan.push_back(std::move(batch));
  }
  return plan;
}

std::vector<std::string> planConflicts(const std::vector<PlannedBatch>& plan) {
  std::vector<std::string> conflicts;
  std::set<std::string> inputs;
  for (const auto& batch : plan)
    for (const auto& f : batch.frames) inputs.insert(f.path);
  std::map<std::string, size_t> owner;
  for (const auto& batch : plan) {
    // owner keeps the first batch for each result, so batches 1, 2 and 3 all writing x give
    // "batches 1 and 2" and "batches 1 and 3".
    auto [it, fresh] = owner.emplace(batch.result, batch.number);
    if (!fresh)
      conflicts.push_back("batches " + std::to_string(it->second) + " and " + std::to_string(batch.number) +
                          " would both write " + batch.result);
    // inputs holds the frames of every batch, so a result equal to another batch's input is
    // reported too.
    if (inputs.count(batch.result) != 0)
      conflicts.push_back("batch " + std::to_string(batch.number) + " would overwrite its input " + batch.result);
  }
  return conflicts;
}

std::string batchListing(const std::vector<PlannedBatch>& plan) {
  std::string text;
  for (const auto& batch : plan) {
    text += "Batch " + std::to_string(batch.number) + ": " +
            countText(batch.frames.size(), "image", "images") + " -> " + batch.result +
            (batch.resultExists ? " (exists)" : "") + "\n";
    // Frames without a capture time show "(no capture time)".
    for (const auto& f : batch.frames)
      text += "  " + f.path + "  " + (f.time ? f.time->text : std::string("(no capture time)")) + "\n";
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
      // Names the first input's path and the line that fatalLineOf picks from the job's output.
      return head + "FAILED with status " + std::to_string(outcome.job.exitCode) + ": " +
             batch.frames.front().path + ": " + fatalLineOf(outcome.job.output);
    case BatchEnd::Stopped:
      return head + "stopped: " + batch.result;
    // NotRun, and any value outside the listed cases, falls through to the "not run" line.
    case BatchEnd::NotRun:
      break;
  }
  return head + "not run: " + batch.result;
}

std::string summaryText(const std::vector<PlannedBatch>& plan, const std::vector<BatchOutcome>& outcomes) {
  // Counters are indexed by the BatchEnd value cast to int; the stopped and not-run counts are
  // printed only when non-zero.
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
  // Pairs plan and outcomes by position and stops at the shorter list.
  for (size_t i = 0; i < plan.size() && i < outcomes.size(); ++i) {
    if (outcomes[i].end != BatchEnd::Failed) continue;
    text += "Failed batch " + std::to_string(plan[i].number) + " (" + plan[i].frames.front().path +
            "), status " + std::to_string(outcomes[i].job.exitCode) + ": " +
            fatalLineOf(outcomes[i].job.output) + "\n";
  }
  return text;
}
