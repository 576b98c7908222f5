// The visibility table and the culled drawing of the strip lists.
#pragma once

#include <cstdint>

constexpr int CULL_BANDS = 3;
constexpr int CULL_BUCKETS = 21;
constexpr int CULL_GROUPS = 234;

// [band][longitude bucket][latitude bucket][group][skipStart, skipEnd]
extern uint8_t cullTable[CULL_BANDS][CULL_BUCKETS][CULL_BUCKETS][CULL_GROUPS][2];

// Reads the cull table file; a missing file costs one key press.
void loadCullTable();

// Draws the strips of the current build, trimmed by the current slice of the cull table.
void drawCulledStrips();
