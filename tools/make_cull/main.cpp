// make_cull <launch file>: writes the cull table file "Mars.cul" into the data folder of the
// 1404 x 1404 whole globe that the launch file names.
#include <chrono>
#include <cstdio>

#include <cstring>

#include "app/startup.h"
#include "app/version.h"
#include "base/platform.h"
#include "base/viewer_state.h"
#include "data/cull_table.h"
#include "data/loader.h"
#include "mesh/strips.h"
#include "render/cull.h"
#include "tools/make_cull/cull_maker.h"
#include "tools/make_cull/globe_input.h"

namespace {

// Share of the strip entries that the viewer's strip walk leaves out at this step, over every
// view bucket of the band.
double bandShare(int band, int step) {
    buildStripIndices(step);
    long long sent = 0;
    long long whole = 0;
    viewer.cullBand = band;
    for (int lng = 0; lng < CULL_BUCKETS; lng++) {
        for (int lat = 0; lat < CULL_BUCKETS; lat++) {
            viewer.cullLngBucket = lng;
            viewer.cullLatBucket = lat;
            cullStrips();
            for (int i = 0; i < culledStripCount; i++)
                sent += culledStrips[i].count;
            static uint8_t kept[CULL_GROUPS][2];
            memcpy(kept, cullTable[band][lng][lat], sizeof kept);
            memset(cullTable[band][lng][lat], 0, sizeof kept);
            cullStrips();
            for (int i = 0; i < culledStripCount; i++)
                whole += culledStrips[i].count;
            memcpy(cullTable[band][lng][lat], kept, sizeof kept);
        }
    }
    return 1.0 - static_cast<double>(sent) / whole;
}

}  // namespace

int main(int argc, char** argv) {
    secureStandardStreams();
    const char* const usage =
        "usage: make_cull <launch file>\n"
        "Writes the cull table Mars.cul of the 1404 x 1404 whole globe that the launch file\n"
        "names into the globe's data folder.\n"
        "  -h, --help     this text\n"
        "      --version  the version\n";
    // Asked for, the usage and the version are answers; anything else that is not one launch
    // file is a mistake.
    if (argc == 2 && (strcmp(argv[1], "-h") == 0 || strcmp(argv[1], "--help") == 0)) {
        fputs(usage, stdout);
        return 0;
    }
    if (argc == 2 && strcmp(argv[1], "--version") == 0) {
        printf("make_cull %s\n", ULVARO_VERSION);
        return 0;
    }
    if (argc != 2) {
        fputs(usage, stderr);
        return 2;
    }
    setStartValues();
    setLoadStartValues();
    readGlobe(argv[1]);
    const auto start = std::chrono::steady_clock::now();
    makeCullTable();
    const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
    writeCullTable();
    // The viewer walks the table only for the relief it was made for, the launch file's.
    viewer.cullExaggeration = viewer.exaggeration;
    printf("Wrote %s (%zu bytes) in %.1f s\n", viewer.cullPath, sizeof cullTable, spent.count());
    static const char* const bands[CULL_BANDS] = {"-300 to -140", "-140 to -110", "-110 to -50"};
    for (int band = 0; band < CULL_BANDS; band++) {
        printf(
            "zoom %s: %.1f%% of the strip entries left out at step 1, %.1f%% at step 3, over "
            "all view directions\n",
            bands[band], 100.0 * bandShare(band, 1), 100.0 * bandShare(band, 3));
    }
    return 0;
}
