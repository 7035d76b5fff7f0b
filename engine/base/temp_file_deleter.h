// Deleting a large file takes the kernel a while (its cached pages are
// freed one by one). Level files that a fusion has consumed are therefore
// deleted on a thread of their own, in the order given, while the run
// goes on.
#pragma once

#include <string>
#include <vector>

// Queues the files for deletion (as deleteTempFile does it) and returns.
void deleteTempFilesLater(std::vector<std::string> paths);

// Returns once every queued file is deleted.
void waitForTempFileDeletions();
