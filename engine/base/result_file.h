// The run's result is written beside its final name and renamed into
// place only when it is complete: a signal, a full disk or any other
// failure never leaves a broken file under the final name, nor removes
// the file that was there before.
#pragma once

#include <string>

// The file a result named name replaces: the target of a symbolic link
// (the link stays as it is), else name itself.
std::string resultTarget(const std::string& name);

// A fresh name in finalName's folder for the result in the making (hidden,
// unique to this process), registered as a temporary file of the run so
// that any end of the run other than finishResultFile removes it.
std::string beginResultFile(const std::string& finalName);

// Renames the complete file staging over finalName, which keeps the
// permissions of the file it replaces. A failure removes staging and ends
// the run with the reason.
void finishResultFile(const std::string& staging, const std::string& finalName);

// Whether name (without folder) is that of a result in the making.
bool isStagingName(const std::string& name);

// Removes, in folder, results in the making left by runs that are gone
// (killed while writing); those of live runs and all other files stay.
void removeLeftoverResultFiles(const std::string& folder);
