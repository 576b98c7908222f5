// The dataset description, read as the loader reads it; then the area it gives goes through the
// rest of the load and the overlay, for a sphere and for a flat patch, on a small grid.
#include <cmath>
#include <initializer_list>

#include "app/load.h"
#include "base/viewer_state.h"
#include "colour/scales.h"
#include "data/description.h"
#include "data/grid.h"
#include "data/launch.h"
#include "data/loader.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzzInputsUpTo(argc, argv, DESCRIPTION_FILE_CAP);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    resetViewer();
    usePrivateDataset("raw");
    writeInput("crater.ini", data, size);
    const int status = runUntilStop([] { readDescription(); });
    if (status >= 0) {
        require(status == 1, "an error stop ends the process with status 1");
        return 0;
    }
    require(viewer.areaNorth != viewer.areaSouth, "an accepted area has a height");
    viewer.exaggeration = 10;
    viewer.gridCols = 5;
    viewer.gridRows = 4;
    viewer.seaLevel = NO_SEA;
    viewer.launchLow = -1000;
    viewer.launchMid = 0;
    viewer.launchHigh = 2000;
    for (int sphere : {1, 0}) {
        viewer.sphereFlag = sphere;
        viewer.wholeGlobe = isWholeGlobe();
        applyBodyPreset();
        buildColourRamp(RAMP_STEPS);
        for (int col = 0; col < viewer.gridCols; col++) {
            for (int row = 0; row < viewer.gridRows; row++)
                cells[cellIndex(col, row)].height = static_cast<int16_t>(col * 700 - row * 900);
        }
        viewer.heightMin = -2700.0f;
        viewer.heightMax = 2800.0f;
        buildTerrain();
        require(std::isfinite(viewer.verticalScale), "the vertical scale is a number");
        require(positionsFinite(), "every vertex position is a number");
        layOutHudWithMarkers();
    }
    return 0;
}
