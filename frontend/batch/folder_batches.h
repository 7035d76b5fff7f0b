// A folder batch job planned: its batches with their result names and
// engine commands, what keeps it from running, and its texts (the batch
// listing and the closing summary).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "frontend/config/engine_command.h"
#include "frontend/batch/batch_grouping.h"
#include "frontend/engine_client/job_runner.h"

class OrvaneConfig;

struct PlannedBatch {
  size_t number = 0;  // from 1, in capture order
  std::vector<Frame> frames;
  std::string result;        // full name of the result file
  std::string keptFile;      // the automatic name when another file holds it, else ""
  bool resultExists = false;  // a complete earlier result of the engine is there
  EngineCommand command;
  std::vector<std::string> files() const;
};

// The automatic result name of the files (as the main window names a
// batch's result), moved into outputFolder when that is not empty.
std::string batchResultName(const std::vector<std::string>& files, const std::string& outputFolder);

// One planned batch per group of frames, numbered from 1, with the engine
// command built from config for its files and result name. A file at the
// automatic name that does not carry the engine's mark is kept: the
// result takes the first name "<name>-<n>.tif" (n from 2) that is free or
// holds an earlier result of the engine. enginePath empty: the engine
// beside the program.
std::vector<PlannedBatch> planBatches(OrvaneConfig& config, const std::vector<std::vector<Frame>>& groups,
                                      const std::string& outputFolder, const std::string& enginePath = "");

// A line per batch whose automatic name was taken by another file.
std::vector<std::string> planNotes(const std::vector<PlannedBatch>& plan);

// Reasons not to run the plan at all: two batches with one result name, a
// result name that is one of the job's input files.
std::vector<std::string> planConflicts(const std::vector<PlannedBatch>& plan);

// The listing of --print-batches: per batch a head line and its files,
// each with its capture time.
std::string batchListing(const std::vector<PlannedBatch>& plan);

// How each batch of a job ended.
enum class BatchEnd { NotRun, Skipped, Done, Failed, Stopped };

struct BatchOutcome {
  BatchEnd end = BatchEnd::NotRun;
  JobResult job;
};

// The file of a failed batch to name: the one the engine's fatal line
// names, else one that cannot be read, else the one the engine was
// working on (its last progress line), else the first.
std::string failedFileOf(const PlannedBatch& batch, const std::string& output);

// The line printed when a batch has ended (no line end).
std::string batchEndLine(const PlannedBatch& batch, size_t total, const BatchOutcome& outcome);

// The closing summary: counts, then every failed batch with the file it
// failed on (failedFileOf) and the engine's fatal line.
std::string summaryText(const std::vector<PlannedBatch>& plan, const std::vector<BatchOutcome>& outcomes);
