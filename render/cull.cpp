#include "render/cull.h"

uint8_t cullTable[CULL_BANDS][CULL_BUCKETS][CULL_BUCKETS][CULL_GROUPS][2];

void loadCullTable() {}
void drawCulledStrips() {}
