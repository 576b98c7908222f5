// The settings file, read as the loader reads it, then the user scale it fills spread over the
// colour ramp and used to colour a small grid, as the 9 key does.
#include "base/viewer_state.h"
#include "colour/scales.h"
#include "data/grid.h"
#include "data/launch.h"
#include "data/settings.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    resetViewer();
    usePrivateDataset("raw");
    writeInput("Ulvaro.ini", data, size);
    readSettings(colourScales[8].colour);

    viewer.gridCols = 16;
    viewer.gridRows = 16;
    viewer.launchLow = -2000;
    viewer.launchMid = 0;
    viewer.launchHigh = 4000;
    viewer.seaLevel = NO_SEA;
    viewer.heightMin = -3000.0f;
    viewer.heightMax = 9000.0f;
    fenceGrid();
    for (int col = 0; col < viewer.gridCols; col++) {
        for (int row = 0; row < viewer.gridRows; row++)
            cells[cellIndex(col, row)].height = static_cast<int16_t>((col * 16 + row) * 36);
    }
    viewer.colourScale = 8;
    buildColourRamp(RAMP_STEPS);
    colourByHeight();
    require(fenceIntact(), "colouring stays inside the grid");
    return 0;
}
