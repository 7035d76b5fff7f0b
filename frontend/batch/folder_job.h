// Runs a planned folder batch job: several engines at once, a line per
// finished batch, on a terminal one progress bar below those lines.
#pragma once

#include <cstddef>
#include <cstdio>
#include <functional>
#include <vector>

#include "frontend/batch/folder_batches.h"

struct FolderJobSettings {
  size_t parallelJobs = 1;
  bool skipExisting = false;   // batches whose result exists are not run
  bool progressBar = false;    // out is a terminal: draw the bar
  size_t width = 80;           // terminal columns
  std::FILE* out = stdout;
  // Polled while the job runs: true stops it (no new batch starts, running
  // engines are ended).
  std::function<bool()> interrupted;
};

std::vector<BatchOutcome> runFolderJob(const std::vector<PlannedBatch>& plan, const FolderJobSettings& settings);
