// The cull table reader on "Mars.cul" for the one grid that uses it, a 1404 x 1404 whole globe.
#include <cstring>

#include "app/viewer_state.h"
#include "fuzz/fuzz_support.h"
#include "mesh/grid.h"
#include "render/cull.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    resetViewer();
    viewer.gridCols = MAX_GRID;
    viewer.gridRows = MAX_GRID;
    viewer.sphereFlag = 1;
    viewer.areaWest = -180;
    viewer.areaEast = 180;
    viewer.areaNorth = 90;
    viewer.areaSouth = -90;
    viewer.wholeGlobe = true;
    usePrivateDataset("raw");
    // Loading starts from the zero table every process begins with.
    memset(cullTable, 0, sizeof cullTable);
    writeInput("Mars.cul", data, size);
    loadCullTable();
    return 0;
}
