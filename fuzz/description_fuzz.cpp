// The dataset description, read as the loader reads it, then the area it gives run through the
// loader's whole-globe test and vertical scale for a sphere and for a flat patch.
#include <cmath>
#include <initializer_list>

#include "app/viewer_state.h"
#include "data/description.h"
#include "data/loader.h"
#include "fuzz/fuzz_support.h"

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
    viewer.heightMin = -16000.0f;
    viewer.heightMax = 16000.0f;
    for (int sphere : {1, 0}) {
        viewer.sphereFlag = sphere;
        viewer.wholeGlobe = isWholeGlobe();
        viewer.verticalScale = computeVerticalScale();
        require(std::isfinite(viewer.verticalScale), "the vertical scale is a number");
    }
    return 0;
}
