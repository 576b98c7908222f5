#include "data/cull_table.h"

#include <cstdio>

#include "app/console.h"
#include "app/viewer_state.h"

static_assert(sizeof(cullTable) == 619164, "the cull table file is read straight into the table");
static_assert(CULL_GROUPS * CULL_GROUP_COLUMNS == MAX_GRID, "the groups cover every column");
static_assert(CULL_GROUPS == 234 && CULL_RUNS == 234,
              "the table file holds 234 groups of 234 runs");

uint8_t cullTable[CULL_BANDS][CULL_BUCKETS][CULL_BUCKETS][CULL_GROUPS][2];

void loadCullTable() {
    printf("Loading %s ", viewer.cullPath);
    fflush(stdout);
    FILE* file = fopen(viewer.cullPath, "rb");
    if (file == nullptr) {
        warnAndWait("\n<ERROR> Cannot open file - Press any key\n");
        return;
    }
    // The file is the table byte for byte; a short one leaves the rest as it was, all zero.
    fread(cullTable, 1, sizeof cullTable, file);
    fclose(file);
    endProgress();
}

void writeCullTable() {
    FILE* file = fopen(viewer.cullPath, "wb");
    if (file == nullptr) fatalError("\n<ERROR> Cannot write %s - Press any key", viewer.cullPath);
    const size_t written = fwrite(cullTable, 1, sizeof cullTable, file);
    if (fclose(file) != 0 || written != sizeof cullTable) {
        fatalError("\n<ERROR> Wrote %zu of the %zu bytes of %s - Press any key", written,
                   sizeof cullTable, viewer.cullPath);
    }
}
