// The cull table file ("Mars.cul" in the data folder): the visibility table below, byte for
// byte. The viewer reads it while loading; the cull table maker writes it.
#pragma once

#include <cstdint>

#include "data/grid.h"

constexpr int CULL_BANDS = 3;
constexpr int CULL_BUCKETS = 21;
// A table entry covers a group of six strip columns and skips whole runs of six grid rows from
// either end of each strip.
constexpr int CULL_GROUP_COLUMNS = 6;
constexpr int CULL_RUN_ROWS = 6;
constexpr int CULL_GROUPS = MAX_GRID / CULL_GROUP_COLUMNS;
// Runs in the length of one strip.
constexpr int CULL_RUNS = MAX_GRID / CULL_RUN_ROWS;

// [zoom band][longitude bucket][latitude bucket][column group][runs skipped from the start,
// runs skipped from the end]
extern uint8_t cullTable[CULL_BANDS][CULL_BUCKETS][CULL_BUCKETS][CULL_GROUPS][2];

// Reads cullPath into cullTable; a missing file costs one key press. True when the file was
// read.
bool loadCullTable();

// Writes cullTable to a new file beside cullPath and renames it over cullPath, so a link there is
// replaced, not followed; a file that cannot be written is a fatal error.
void writeCullTable();
