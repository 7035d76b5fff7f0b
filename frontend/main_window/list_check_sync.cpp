/*
 * Makes each listed file's check mark match the use flag of its configuration entry, with rows
 * found by file path.
 */
#include "frontend/main_window/list_check_sync.h"

#include "frontend/config/orvane_config.h"
#include "frontend/batch/image_list.h"

void syncListCheckMarks(const OrvaneConfig& config, ImageList& list) {
  for (const ImageFile& file : config.imageFiles) {
    const std::optional<size_t> position = list.find(file.filename);
    // setChecked is called only where the mark actually differs.
    if (position && list.row(*position).checked != (file.useInPreview != 0)) list.setChecked(*position, file.useInPreview != 0);
  }
}
