// What the engine does when memory runs out outside its pixel buffers.
#pragma once

// Sets memory aside and installs the handler that, when an allocation
// fails, gives it back and ends the run with the fatal line "Insufficient
// memory available to continue" and its temporary files removed.
void endRunTidilyWhenMemoryRunsOut();
