// After OK in the options dialog: the main list's check marks follow the
// use flags the dialog's preview check boxes set.
#pragma once

class OrvaneConfig;
class ImageList;

// Every file of the configuration that is listed gets its row checked
// exactly when its use flag is non-zero; other rows stay as they are.
void syncListCheckMarks(const OrvaneConfig& config, ImageList& list);
