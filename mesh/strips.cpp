#include "mesh/strips.h"

uint32_t stripIndices[STRIP_ROWS][STRIP_ENTRIES];

void buildStripIndices(int) {}
