// The raw height reader on the file the loader opens. The first two input bytes choose the grid
// the launch file would have named; the rest is the height file. The heights of a small grid
// then go through the rest of the load and the overlay.
#include <cstdio>

#include "app/viewer_state.h"
#include "data/heights.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    resetViewer();
    viewer.gridCols = gridSide(data[0]);
    viewer.gridRows = gridSide(data[1]);
    usePrivateDataset("raw");
    writeInput("crater.raw", data + 2, size - 2);
    fenceGrid();
    FILE* file = fopen(viewer.heightPath, "rb");
    require(file != nullptr, "the input file opens");
    const int status = runUntilStop([file] { readRawHeights(file); });
    fclose(file);
    require(status < 0 || status == 1, "an error stop ends the process with status 1");
    require(fenceIntact(), "the reader writes only inside the grid");
    if (status >= 0 || viewer.gridCols * viewer.gridRows > 64 * 64) return 0;
    finishHeightLoad();
    return 0;
}
