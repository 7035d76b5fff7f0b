// The main window's rules without any window toolkit: adding images to the
// list (one batch ID per add operation), removing and moving rows,
// assigning batch IDs, sorting by a column, copying the list into the
// configuration, the images the options dialog previews, and the exit
// sequence. The window only passes its selection in and shows the result.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "frontend/config/orvane_config.h"

class BatchController;
class ImageList;
class OrvaneSettings;
class FileDialogs;

// Filter of the image open dialog. File name patterns are case-sensitive
// here, so every extension is listed in lower and upper case.
extern const char* const IMAGE_OPEN_FILTER;

// Filter of the output-name dialog.
extern const char* const OUTPUT_SAVE_FILTER;

// name with the extension of entry filterIndex of a "Desc|*.ext|..." filter
// added when its file name has none ("fused" + JPEG gives "fused.jpg"); a
// name with an extension, an unknown entry or an entry without one stays.
std::string withChosenExtension(const std::string& name, const std::string& filter, int filterIndex);

// Program title and version for the about box and Configuration Information.
std::string programVersionText();  // "1.0.0"

// The main window's output choices.
struct OutputChoice {
  bool manual = false;            // "Specify manually:" selected
  std::string name;               // the manual name box
  bool launchFinalImage = false;  // "Show final image when complete"
};

class MainFormController {
 public:
  // batch: the batch controller over the same list (batch IDs).
  MainFormController(ImageList& list, BatchController& batch, OrvaneSettings& settings);

  // The current configuration (the same object as settings.config).
  std::shared_ptr<OrvaneConfig> config() const;

  // Plugged-in parts of the window; any may be left empty.
  std::function<void(const std::string& text)> showTransientMessage;
  std::function<void()> hideTransientMessage;
  // Deletes the engine's temporary files of one image (empty key: of every
  // image of the configuration's file list).
  std::function<void(const std::string& key)> clearCache;

  // Open dialog with multiple selection, then addImageFiles. The folder of
  // the chosen files becomes the last used folder. False after a cancel.
  bool addImagesFromDialog(FileDialogs& dialogs);
  // Adds the files as one add operation: one new batch ID for all of them
  // (or batch 1 when the configuration does not assign new IDs), in
  // case-insensitive name order. A file that cannot be added (already
  // listed, missing, or no image any reader recognises) is left out and
  // the others are still added; one message names every file left out.
  // The folder of the first file added becomes the last used folder.
  // True when every file was added.
  bool addImageFiles(const std::vector<std::string>& names);
  // Adds one file as a checked row; a file that cannot be added shows the
  // load error and returns false.
  bool addImageFile(const std::string& name, int32_t batchID);

  // The folder the image and output-name dialogs open in: the last used
  // folder, else the folder of the first listed image, else the current one.
  std::string dialogFolder() const;
  // Browse... for the manual output name: a save dialog for TIFF or JPEG.
  // A typed name without an extension gets the one of the chosen file
  // type. Nothing after a cancel.
  std::optional<std::string> selectOutputName(FileDialogs& dialogs);

  // Rows are positions in the list, from 0.
  void removeSelectedImages(const std::vector<size_t>& selected);
  // Moves the selected rows one place up or down; returns the rows selected
  // afterwards (a row at the edge stops the move and stays selected).
  std::vector<size_t> moveListItems(bool up, const std::vector<size_t>& selected);
  // Gives every selected row the next free batch ID.
  void assignBatchID(const std::vector<size_t>& selected);

  // A click on column header column (an ImageColumn, 0 = "Filename"):
  // descending on the first click, then alternating. Reorders the rows
  // themselves, since list order is batch order.
  void columnClick(size_t column);
  bool sortedDescending() const { return sortedDescending_; }

  // Copies the list and the output choices into the configuration.
  void saveGUIToModel(const OutputChoice& output);
  // The images the options dialog previews: the configuration's files of
  // the lowest batch ID, in list order.
  std::vector<ImageFile> optionsDialogFiles() const;

  // The options dialog closed with OK: each row whose batch ID and file
  // name match a record of the dialog's files takes that record's preview
  // choice as its check mark, and the dialog's configuration becomes the
  // current one.
  void optionsDialogClosed(const std::shared_ptr<OrvaneConfig>& dialogConfig);

  // The text of "Configuration Information" (after saveGUIToModel).
  std::string configurationInformation() const;

  // The help page shipped beside the program.
  static std::string helpFilePath();
  // Opens the help page, or says that it is missing.
  void showHelp() const;

  // Saves the program settings file and deletes the temporary files of
  // every listed image and the preview pictures. True when nothing failed.
  bool exitApplication(const OutputChoice& output);

 private:
  // The load error's text and title for a file that could not be added.
  struct LoadFailure {
    std::string text;
    std::string title;
  };
  std::optional<LoadFailure> addImageRow(const std::string& name, int32_t batchID);

  ImageList& list_;
  BatchController& batch_;
  OrvaneSettings& settings_;
  bool sortedDescending_ = false;
};
