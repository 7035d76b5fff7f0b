// Compiled by the layering tests with the include roots of one engine layer
// and of the layers below it: LAYER_PROBE_HEADER is the header to reach.
#include LAYER_PROBE_HEADER
