// The BMP height reader on the file the loader opens. The first two input bytes choose the grid
// the launch file would have named; the rest is the image. The heights of a small grid then go
// through the rest of the load and the overlay.
#include "data/heights.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzHeightReader(data, size, "BMP", "crater.BMP", readBmpHeights);
    return 0;
}
