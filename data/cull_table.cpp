#include "data/cull_table.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/console.h"
#include "base/platform.h"
#include "base/viewer_state.h"

static_assert(sizeof(cullTable) == 619164, "the cull table file is read straight into the table");
static_assert(CULL_GROUPS * CULL_GROUP_COLUMNS == MAX_GRID, "the groups cover every column");
static_assert(CULL_GROUPS == 234 && CULL_RUNS == 234,
              "the table file holds 234 groups of 234 runs");

uint8_t cullTable[CULL_BANDS][CULL_BUCKETS][CULL_BUCKETS][CULL_GROUPS][2];

bool loadCullTable() {
    printf("Loading %s ", viewer.cullPath);
    fflush(stdout);
    FILE* file = openRegularFile(viewer.cullPath, "rb");
    if (file == nullptr) {
        warnAndWait("\n<ERROR> Cannot open file - Press any key\n");
        return false;
    }
    // The file is the table byte for byte; a short one leaves the rest as it was, all zero.
    fread(cullTable, 1, sizeof cullTable, file);
    fclose(file);
    endProgress();
    return true;
}

void writeCullTable() {
    // A new file renamed over the old name: a link there is replaced, not written through.
    if (!replaceFile(viewer.cullPath, cullTable, sizeof cullTable)) {
        fatalError("\n<ERROR> Cannot write %s: %s - Press any key", viewer.cullPath,
                   strerror(errno));
    }
}
