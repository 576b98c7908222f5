// make_cull <launch file>: writes the cull table file "Mars.cul" into the data folder of the
// 1404 x 1404 whole globe that the launch file names.
#include <chrono>
#include <cstdio>

#include "app/startup.h"
#include "app/viewer_state.h"
#include "data/loader.h"
#include "tools/make_cull/cull_maker.h"
#include "tools/make_cull/globe_input.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: make_cull <launch file>\n");
        return 2;
    }
    setStartValues();
    setLoadStartValues();
    readGlobe(argv[1]);
    const auto start = std::chrono::steady_clock::now();
    makeCullTable();
    const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
    writeCullTable();
    printf("Wrote %s (%zu bytes) in %.1f s\n", viewer.cullPath, sizeof cullTable, spent.count());
    return 0;
}
