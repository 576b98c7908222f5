// The cull table reader on "Mars.cul" for the one grid that uses it, a 1404 x 1404 whole globe,
// then the strip trimming of every slice the file reached at each resolution step: whatever the
// table holds, a strip that is drawn starts and ends inside its list.
#include <cstring>

#include "base/viewer_state.h"
#include "data/cull_table.h"
#include "data/grid.h"
#include "fuzz/fuzz_support.h"
#include "mesh/strips.h"
#include "render/cull.h"

namespace {

constexpr int SLICE_BYTES = CULL_GROUPS * 2;
constexpr int SLICES = CULL_BANDS * CULL_BUCKETS * CULL_BUCKETS;

// List length of each step on the full grid; index 0 unused.
int listLength[4];

void setWholeGlobe() {
    viewer.gridCols = MAX_GRID;
    viewer.gridRows = MAX_GRID;
    viewer.sphereFlag = 1;
    viewer.areaWest = -180;
    viewer.areaEast = 180;
    viewer.areaNorth = 90;
    viewer.areaSouth = -90;
    viewer.wholeGlobe = true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzzInputsUpTo(argc, argv, sizeof cullTable);
    resetViewer();
    setWholeGlobe();
    for (int step = 1; step <= 3; step++) {
        buildStripIndices(step);
        listLength[step] = viewer.stripLength;
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    resetViewer();
    setWholeGlobe();
    usePrivateDataset("raw");
    // Loading starts from the zero table every process begins with.
    memset(cullTable, 0, sizeof cullTable);
    writeInput("Mars.cul", data, size);
    loadCullTable();

    // Slices past the end of the file stay zero and draw every strip whole.
    const int reached = static_cast<int>((size + SLICE_BYTES - 1) / SLICE_BYTES);
    for (int slice = 0; slice < reached && slice < SLICES; slice++) {
        viewer.cullBand = slice / (CULL_BUCKETS * CULL_BUCKETS);
        viewer.cullLngBucket = slice / CULL_BUCKETS % CULL_BUCKETS;
        viewer.cullLatBucket = slice % CULL_BUCKETS;
        for (int step = 1; step <= 3; step++) {
            viewer.stripStep = step;
            viewer.builtStep = step;
            viewer.stripLength = listLength[step];
            cullStrips();
            for (int i = 0; i < culledStripCount; i++) {
                const CulledStrip& strip = culledStrips[i];
                require(strip.row >= 0 && strip.row < viewer.gridCols,
                        "a drawn strip is a built row");
                require(strip.offset >= 0 && strip.count > 0, "a drawn strip has entries");
                require(strip.offset + strip.count <= viewer.stripLength,
                        "a drawn strip ends inside its list");
            }
        }
    }
    return 0;
}
