// The program's icon (three stacked exposures merging into one frame),
// drawn at any size.
#pragma once

#include <QIcon>

QIcon orvaneIcon();
