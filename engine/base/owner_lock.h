// Telling files of live runs from leftovers of runs that are gone. A run
// holds an flock on each such file (or on the lock file of its work
// folder) for as long as it needs it; the kernel drops the lock when the
// process ends, however it ends (kill -9 included). A process id would
// not do: a run in another PID namespace sharing the folder (a container
// with the same /tmp) has an id that means nothing here.
#pragma once

#include <sys/types.h>

#include <string>

// Creates folderFd/name (it must not exist yet) with mode (the umask
// applies), locked before it appears under its name: it is made under a
// neighbouring name, locked, then linked to name. Returns the descriptor
// that holds the lock (close-on-exec), or -1 with errno set.
int createLockedFile(int folderFd, const std::string& name, mode_t mode);

// Whether folderFd/name is a regular file of this user whose owner is
// gone: nobody holds its lock. A file in the making (see createLockedFile)
// counts only once it is a minute old.
bool isLeftover(int folderFd, const char* name);

// Removes folderFd/name when isLeftover says so; true when removed.
bool removeLeftover(int folderFd, const char* name);

// Whether name ends in ".part" or ".part.new" (the files in the making).
bool isPartName(const std::string& name);

// Creates the file path for a run's file in the making (a result or cache
// file written under a temporary name), locked as createLockedFile does;
// a leftover of a dead run under that name goes first. The lock is held
// until releasePartFile(path). False with errno set when it cannot be made.
bool createPartFile(const std::string& path);
void releasePartFile(const std::string& path);

// Locks the file at source as the file in the making at path, for a file
// that is about to be renamed to path in place of the one createPartFile
// made (it stays locked under its new name).
void holdAsPartFile(const std::string& source, const std::string& path);

// Removes the leftovers in folder whose names pass `ours` (a file in the
// making of a run that is gone). Other files are never touched.
void removeLeftoversIn(const std::string& folder, bool (*ours)(const std::string& name));
