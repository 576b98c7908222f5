// A closer look without a window (OpenGL calls without a context do nothing): opens FILE as
// `ulvaro FILE` does, then, from views zoomed in by different amounts, times each closer look
// from the key to the new grid built (the part in view imported at its own cells and loaded)
// and the way back, and prints the times in milliseconds to standard error.
//
//     look_closer FILE [rounds]
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "app/detail.h"
#include "app/file_mode.h"
#include "app/import_call.h"
#include "app/load.h"
#include "app/startup.h"
#include "base/platform.h"
#include "base/viewer_state.h"
#include "render/frame.h"
#include "render/trackball.h"

namespace {

double nowMs() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// The first zoom looked closer from, and the step between rounds: views of about half the
// patch down to a third of it, each a part of its own, never found in the cache.
constexpr float FIRST_ZOOM = -100.0f;
constexpr float ZOOM_STEP = 2.5f;

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 2 ? atoi(argv[2]) : 7;
    if (argc > 2) argc = 2;
    const double start = nowMs();
    if (!startFromCommandLine(&argc, argv, importWithModule)) {
        fprintf(stderr, "usage: look_closer FILE [rounds]\n");
        endProcess(2);
    }
    setStartValues();
    loadDataset(viewer.heightPath);
    fprintf(stderr, "open %.3f ms\n", nowMs() - start);
    applyWindowSize(640, 640);
    for (int k = 0; k < rounds; k++) {
        initRotation();
        viewer.zoom = FIRST_ZOOM + ZOOM_STEP * k;
        const double before = nowMs();
        if (!lookCloser()) endProcess(1);
        const double closer = nowMs();
        if (!lookBack()) endProcess(1);
        fprintf(stderr, "closer %.3f ms back %.3f ms\n", closer - before, nowMs() - closer);
    }
    endProcess(0);
}
