/*
 * Sets each list row's check mark to match its image's bUse flag.
 */
#include "frontend/process/list_check_sync.h"

#include "frontend/model/orvane_config.h"
#include "frontend/util/list_row_model.h"

void syncListCheckMarks(const OrvaneConfig& config, ListRowModel& list) {
  for (const ImageFile& file : config.imageFiles) {
    const size_t position = list.findKey(file.filename);
    // A findKey result of 0 means no row, so images missing from the list are skipped; rows
    // already matching are left alone.
    if (position != 0 && list.row(position).checked != (file.bUse != 0))
      list.setChecked(position, file.bUse != 0);
  }
}
