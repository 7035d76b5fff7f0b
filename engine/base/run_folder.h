// The run's own work folder: "run-<pid>-<random>/" inside the private
// temporary folder. Every intermediate file of the run lives there, so
// runs of one user never share a file name and never wait for each other.
// Files kept on purpose (-d, -f) are moved up into the private folder when
// the run ends, where they have always been found; preview cache files are
// shared between runs and stay in the private folder itself.
#pragma once

#include <string>

// The run folder with a trailing '/'. The first call (per process and
// temporary folder) removes the folders of runs whose process is gone,
// then makes this run's folder (mode 0700, never through a planted link).
std::string getRunDir();

// Ends the run folder: files still in it are kept on purpose and move up
// into the private folder, then the folder is removed. Safe in a signal
// handler; does nothing in a process that did not make the folder.
void closeRunFolder();

// Removes the run folders in privateDir (a private folder of this user)
// whose run is gone: nobody holds the lock of the folder's ".lock" file,
// which a run holds for its whole life (owner_lock.h). Anything else
// there is left alone.
void removeStaleRunFolders(const std::string& privateDir);

// The name a file of the run folder is shown under in console lines: its
// name in the private folder, where kept files end up. Other names are
// returned unchanged.
std::string shownTempName(const std::string& path);
