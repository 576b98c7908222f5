// The BMP height reader on the file the loader opens. The first two input bytes choose the grid
// the launch file would have named; the rest is the image. The heights of a small grid then go
// through the rest of the load and the overlay.
#include <cstdio>

#include "app/viewer_state.h"
#include "colour/scales.h"
#include "data/heights.h"
#include "data/loader.h"
#include "fuzz/fuzz_support.h"

namespace {

// The heights that were read, through the rest of the load and the overlay as a whole globe
// with a sea level.
void finishRead() {
    viewer.areaWest = -180;
    viewer.areaEast = 180;
    viewer.areaNorth = 90;
    viewer.areaSouth = -90;
    viewer.sphereFlag = 1;
    viewer.exaggeration = 10;
    viewer.seaLevel = 0;
    viewer.launchLow = -4000;
    viewer.launchMid = 0;
    viewer.launchHigh = 8000;
    viewer.wholeGlobe = isWholeGlobe();
    applyBodyPreset();
    buildColourRamp(viewer.rampSteps);
    finishLoad();
    require(positionsFinite(), "every vertex position is a number");
    layOutHudWithMarkers();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    resetViewer();
    viewer.gridCols = gridSide(data[0]);
    viewer.gridRows = gridSide(data[1]);
    usePrivateDataset("BMP");
    writeInput("crater.BMP", data + 2, size - 2);
    fenceGrid();
    FILE* file = fopen(viewer.heightPath, "rb");
    require(file != nullptr, "the input file opens");
    const int status = runUntilStop([file] { readBmpHeights(file); });
    fclose(file);
    require(status < 0 || status == 1, "an error stop ends the process with status 1");
    require(fenceIntact(), "the reader writes only inside the grid");
    if (status >= 0 || viewer.gridCols * viewer.gridRows > 64 * 64) return 0;
    finishRead();
    return 0;
}
