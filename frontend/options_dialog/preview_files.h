// Names of the preview pictures: a counter that runs 1 … 99, 0, 1, … over
// the whole run of the program, so the 101st preview reuses the first name.
#pragma once

#include <string>

class PreviewCounter {
 public:
  // Moves to the next number and returns it (0 after 99).
  int advance();
  int value() const { return value_; }

 private:
  int value_ = 0;
};

// The counter shared by every options dialog of this program run.
PreviewCounter& programPreviewCounter();

// folder (with its trailing '/') + "Orvane Pro_preview_" + number as two digits + ".jpg".
std::string previewFileName(const std::string& folder, int number);

// The preview pictures written during this program run, so that the exit
// removes them with the program's other temporary files.
void rememberPreviewFile(const std::string& path);
// Deletes every remembered picture that still exists; returns how many.
int removePreviewFiles();
