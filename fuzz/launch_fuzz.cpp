// The launch file beside the executable, read and turned into paths as start-up does. Whatever
// it holds, the result is an error stop, or a grid the store can hold with every text and path
// ending inside its buffer. The numbers it gives then go through the rest of the load and the
// overlay, on a whole globe of at most 8 x 8 points with heights across the 16-bit range.
#include <algorithm>
#include <cmath>

#include "app/load.h"
#include "app/startup.h"
#include "base/viewer_state.h"
#include "colour/scales.h"
#include "data/description.h"
#include "data/grid.h"
#include "data/launch.h"
#include "data/loader.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/launch_rules.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzzInputsUpTo(argc, argv, LAUNCH_FILE_CAP);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    resetViewer();
    writeInput("Ulvaro.tmp", data, size);
    const int status = runUntilStop([] {
        readLaunchFile();
        buildPaths();
    });
    if (status >= 0) {
        require(status == 1, "an error stop ends the process with status 1");
        return 0;
    }
    const char* broken = brokenLaunchRule();
    require(broken == nullptr, broken);

    viewer.gridCols = std::min(viewer.gridCols, 8);
    viewer.gridRows = std::min(viewer.gridRows, 8);
    setArea(-180, 180, 90, -90);
    viewer.bodyRadiusKm = 3397;
    viewer.wholeGlobe = isWholeGlobe();
    applyBodyPreset();
    buildColourRamp(RAMP_STEPS);
    for (int col = 0; col < viewer.gridCols; col++) {
        for (int row = 0; row < viewer.gridRows; row++)
            cells[cellIndex(col, row)].height = static_cast<int16_t>(col * 9000 - row * 7000);
    }
    viewer.heightMin = -32768.0f;
    viewer.heightMax = 32767.0f;
    buildTerrain();
    require(std::isfinite(viewer.verticalScale), "the vertical scale is a number");
    require(positionsFinite(), "every vertex position is a number");
    layOutHudWithMarkers();
    return 0;
}
