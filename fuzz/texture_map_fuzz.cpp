// The texture map loader on the dataset's ".raw" colour file, with contours on or off. The first
// three input bytes choose the grid, the contours and their interval; the rest is the file.
#include "base/viewer_state.h"
#include "colour/contours.h"
#include "data/grid.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    resetViewer();
    viewer.gridCols = gridSide(data[0]);
    viewer.gridRows = gridSide(data[1]);
    // The store's last column and last row are each reached with the other side small; both at
    // once would only make every run slow.
    if (viewer.gridCols > 64 && viewer.gridRows > 64) viewer.gridRows = 2 + data[1] % 48;
    // Contours only now and then: the pass reads heights alone, so the file adds little to it,
    // and it costs more than the rest of the load.
    viewer.contoursOn = (data[2] & 7) == 7;
    static const int intervals[6] = {50, 100, 200, 400, 800, 1600};
    viewer.contourInterval = intervals[(data[2] >> 3) % 6];
    usePrivateDataset("raw");
    writeInput("crater.raw", data + 3, size - 3);
    fenceGrid();
    // Stored heights over the whole 16-bit range, so that contours cross the grid.
    for (int col = 0; col < viewer.gridCols; col++) {
        for (int row = 0; row < viewer.gridRows; row++)
            cells[cellIndex(col, row)].height = static_cast<int16_t>(col * 977 + row * 1291);
    }
    loadTextureMap(viewer.texturePath);
    require(viewer.colourScale == 9, "the texture map is the colour scale in use");
    require(fenceIntact(), "the loader writes only inside the grid");
    return 0;
}
