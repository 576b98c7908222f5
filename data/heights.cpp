#include "data/heights.h"

void readRawHeights(FILE*) {}
void readBmpHeights(FILE*) {}
